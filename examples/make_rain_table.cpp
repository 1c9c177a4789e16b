// Writes examples/rain-table.csv: the parameter table of the daily rain
// generator estimated by c_GENEPAR from the rainfall column of
// examples/synthetic-daily.csv, starting on the date of its first row, in
// the CSV form of 'orvalis genepar' (a header, then 7 rows of 8 numbers in
// the shortest form that reads back exactly).
//
// Usage: make_rain_table SERIES.csv [FILE]   (standard output without FILE)
#include "io/dates.h"
#include "io/error.h"
#include "io/rain_table.h"
#include "io/series_io.h"
#include "orvalis.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace orvalis::io;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_rain_table SERIES.csv [FILE]\n");
        return 2;
    }
    try {
        const DatedSeries series = parse_dated_series(read_input(argv[1]), {"rainfall", "pe"});
        const Instant first = instant_of(series.dates.front());
        const double start = date_code({first.year, first.month, first.day, 0, 0});
        std::vector<double> table(kTableRows * kTableCols);
        c_GENEPAR(static_cast<int>(series.dates.size()), &start, series.columns[0].data(), table.data());
        write_output(argc == 3 ? argv[2] : "-", rain_table_csv(table));
    } catch (const Error& e) {
        // The command line's statuses: 2 for an input refused, 1 for an
        // output not written.
        std::fprintf(stderr, "make_rain_table: %s\n", e.what());
        return e.kind == Error::output_failed ? 1 : 2;
    }
    return 0;
}
