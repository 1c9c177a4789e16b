// Subcommands that read, compute and write in blocks of rows give the CSV of
// one whole run of the routine; outputs are written whole or not at all and
// never over their input; help, version and results fail loudly on a full
// disk; odd text (a byte-order mark, underflowing numbers, huge fields) is
// read and reported with care.
#include "io/dates.h"
#include "io/rain_table.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/synthetic_forcing.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace cli_fixture;
using orvalis::io::format_number;

namespace {

// Rows more than two blocks of 65536 hold.
constexpr int kLongRows = 140000;

// Hourly date codes from 2001-01-01 00:00.
std::string hour_code(int h)
{
    // The zero-based day number becomes a year, month and day by taking off month lengths until
    // the rest falls inside a month. Hour 1416 is day 59: January takes 31, February 28, and 0 is
    // left in March, so the text is 200103010000.
    const int day = h / 24;
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2001, month = 0, d = day;
    for (;;) {
        // Dividing by four is enough for the leap day here: the longest series made with this
        // function, 600000 hours or 25000 days, ends in 2069, short of 2100, the first year after
        // 2001 for which this test and the calendar disagree.
        const int length = kMonth[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (d < length)
            break;
        d -= length;
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d00", year, month + 1, d + 1, h % 24);
    return text;
}

// Rainfall and PE of an hourly series, missing values (negative) around
// the block edges.
struct Forcing {
    std::vector<std::string> dates;
    std::vector<double> P, E;
};

Forcing long_forcing(int n)
{
    Forcing f;
    synthetic_forcing::Uniforms numbers(7u);
    const auto next = [&numbers] { return numbers.next(); };
    for (int t = 0; t < n; ++t) {
        f.dates.push_back(hour_code(t));
        const double u = next();
        // A dry row, drawn below 0.7, takes no further draw for its amount, so dry rows use two
        // draws and wet ones three. An added or dropped draw therefore shifts the values of the
        // rows after it. Amounts are cut to three decimals, which keeps the CSV text short.
        double p = u < 0.7 ? 0.0 : std::floor(next() * 4000.0) / 1000.0;
        double e = std::floor(next() * 300.0) / 1000.0;
        // Model runs go in blocks of 16384 rows, other subcommands' in
        // blocks of 65536: edges of both.
        const int edge = t % 16384;
        // Around row 65536, a multiple of both block sizes, rainfall is missing at rows 65531 to
        // 65533, 65535 and 65536, and PE at 65534 and 65537. Row 0 has edge 0, so the series also
        // opens with missing rainfall.
        if (edge == 0 || edge == 16383 || (t > 65530 && t < 65534))
            p = -1.0;
        if (edge == 1 || edge == 16382)
            e = -9.99;
        f.P.push_back(p);
        f.E.push_back(e);
    }
    return f;
}

std::string forcing_csv(const Forcing& f)
{
    std::string csv = "date,rainfall,pe\n";
    for (std::size_t i = 0; i < f.dates.size(); ++i)
        csv += f.dates[i] + "," + format_number(f.P[i]) + "," + format_number(f.E[i]) + "\n";
    return csv;
}

// The CSV of dated columns as the subcommands write it.
std::string table_csv(const std::string& header, const std::vector<std::string>& dates,
                      const std::vector<const std::vector<double>*>& columns)
{
    // The columns come as pointers, so the long vectors are not copied into the list. They are
    // indexed without a check: each must hold at least as many values as there are dates, and
    // their order must be that of the names in the header.
    std::string csv = header + "\n";
    for (std::size_t i = 0; i < dates.size(); ++i) {
        csv += dates[i];
        for (const std::vector<double>* c : columns)
            csv += "," + format_number((*c)[i]);
        csv += "\n";
    }
    return csv;
}

// The stores come in another order here than in the routines, which fill the routing store R
// before the production store S. The lists of columns given to table_csv are therefore Q, S, R, F,
// Pr.
const char* const kModelHeader = "date,flow,production_store,routing_store,exchange,effective_rainfall";

TEST_F(CliTest, ModelsOverManyBlocksWriteTheCsvOfOneWholeRun)
{
    // 140000 rows are two blocks of 65536 and 8928 rows more, or eight blocks of 16384 and the
    // same 8928, so with either size the last block is a partial one.
    const Forcing f = long_forcing(kLongRows);
    write_file(dir / "in.csv", forcing_csv(f));
    const int n = kLongRows;
    struct Model {
        const char* name;
        std::vector<double> params;
        double step;
        // Both routines share this signature, which lets one loop body test them: the inputs are
        // const, and the outputs and the starting fill are not.
        void (*run)(int, const double*, const double*, const double*, const double*, double*, double*, double*,
                    double*, double*, double*);
    };
    for (const Model& m : {Model{"gr4j", {350, 0.5, 90, 30.5}, 1.0, c_GR4J}, Model{"gr2m", {400, 0.9}, 1.0, c_GR2M}}) {
        SCOPED_TRACE(m.name);
        // The starting fill goes through a non-const pointer, so it is made afresh for each model.
        // The command lines below do not set it, so the values here have to match what the
        // subcommands start from, or the first rows already differ.
        std::vector<double> params = m.params, fill = {0.6, 0.7};
        std::vector<double> R(n), S(n), Q(n), F(n), Pr(n);
        m.run(n, &m.step, params.data(), f.P.data(), f.E.data(), R.data(), S.data(), Q.data(), fill.data(), F.data(),
              Pr.data());
        // The expected text is built from the same doubles that were written to in.csv. An exact
        // match thus needs numbers to survive the way into text and back unchanged, as well as
        // equal arithmetic on both sides.
        const std::string expected = table_csv(kModelHeader, f.dates, {&Q, &S, &R, &F, &Pr});

        const Outcome whole = orvalis({m.name, "--step", format_number(m.step), "--params", join(m.params),
                                       "--output", "out.csv", "in.csv"});
        ASSERT_EQ(whole.status, 0) << whole.err;
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both texts,
        // which are megabytes long.
        EXPECT_TRUE(read_file(dir / "out.csv") == expected);

        // Split off the block edge, continued from the state file: the same rows.
        const std::vector<std::string> lines = split(read_file(dir / "in.csv"), '\n');
        std::string first = lines[0] + "\n", second = lines[0] + "\n";
        for (std::size_t i = 1; i < lines.size(); ++i)
            (i <= 70001 ? first : second) += lines[i] + "\n";
        write_file(dir / "a.csv", first);
        write_file(dir / "b.csv", second);
        const std::vector<std::string> common = {m.name, "--step", format_number(m.step), "--params", join(m.params)};
        std::vector<std::string> a = common, b = common;
        a.insert(a.end(), {"--state-out", "s.json", "a.csv"});
        b.insert(b.end(), {"--state-in", "s.json", "b.csv"});
        // The order matters: the first run writes s.json and the second reads it.
        const Outcome oa = orvalis(a);
        const Outcome ob = orvalis(b);
        ASSERT_EQ(oa.status, 0) << oa.err;
        ASSERT_EQ(ob.status, 0) << ob.err;
        // The second output repeats the header, so it is joined from the character after its first
        // line break.
        EXPECT_TRUE(oa.out + ob.out.substr(ob.out.find('\n') + 1) == expected);
    }
}

// PE computed from a site while the rows stream: ETP in runs restarted on
// stamps at 00:00 (or whole days on), and from a run that would span ETP's
// day number of 29 February 1900 or 2100 on, one run over the rest. Each
// case gives the flows of GR4J on one whole ETP run.
TEST_F(CliTest, Gr4jWithPeFromASiteWritesTheRunOfOneWholePeSeries)
{
    const struct {
        const char* label;
        orvalis::io::Instant start;
        double step;
        int rows;
    } cases[] = {
        {"hourly, many runs and blocks", {1950, 1, 1, 0, 0}, 1.0, kLongRows},
        {"hourly, a run spans 29 February 2100 after two runs", {2092, 6, 1, 0, 0}, 1.0, 150000},
        {"3-hourly from 01:30, spanning day 60 of 1900 at once", {1900, 1, 1, 1, 30}, 3.0, 3000},
        {"3-hourly from 01:30, stamps at 00:00 after a lead", {2001, 1, 1, 1, 30}, 3.0, 70000},
        {"daily", {1990, 1, 1, 0, 0}, 24.0, 30000},
    };
    const double temps[12] = {1.5, 2.6, 6.4, 9.9, 14.3, 17.9, 20.3, 19.6, 15.6, 10.9, 5.4, 2.4};
    // The routine takes the latitude in radians while the command line gives 46.2 degrees. As the
    // flows are compared as exact text, this product has to give the same double as the program's
    // own conversion, about 0.8063.
    const double latitude = 46.2 * (3.14159265358979323846 / 180.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Forcing f = long_forcing(c.rows);
        std::vector<std::string> dates;
        std::string csv = "date,rainfall\n";
        const std::int64_t t0 = orvalis::io::minutes_of(c.start);
        // The stamps count from the start of each case, in whole minutes, and replace the dates of
        // long_forcing, of which only the rainfall is used. Computing each one from its index
        // rather than from the stamp before keeps rounding from adding up. Row 1 of a 3-hourly
        // case from 01:30 is 180 minutes on, at 04:30.
        for (int i = 0; i < c.rows; ++i) {
            dates.push_back(orvalis::io::code_text(
                orvalis::io::instant_at(t0 + static_cast<std::int64_t>(std::llround(i * c.step * 60.0)))));
            csv += dates.back() + "," + format_number(std::max(f.P[i], 0.0)) + "\n";
        }
        write_file(dir / "rain.csv", csv);
        std::vector<double> P(c.rows), E(c.rows), R(c.rows), S(c.rows), Q(c.rows), F(c.rows), Pr(c.rows);
        // Missing rainfall, written as -1, is raised to 0 exactly as in the file above. Without
        // the same change on both sides the routine and the program would run on different rain.
        for (int i = 0; i < c.rows; ++i)
            P[i] = std::max(f.P[i], 0.0);
        const double code = orvalis::io::date_code(c.start);
        orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
        // ETP runs once over the whole series and has to come before GR4J, which reads the E it
        // fills. This single run is what the program's restarted runs are measured against.
        c_ETP(c.rows, &c.step, &latitude, temps, &code, E.data());
        orvalis_set_trace(ORVALIS_TRACE_PRINT, nullptr, nullptr);
        std::vector<double> params = {350, 0.5, 90, 3.5}, fill = {0.6, 0.7};
        c_GR4J(c.rows, &c.step, params.data(), P.data(), E.data(), R.data(), S.data(), Q.data(), fill.data(),
               F.data(), Pr.data());
        const Outcome o = orvalis({"gr4j", "--step", format_number(c.step), "--params", join({350, 0.5, 90, 3.5}),
                                   "--lat-deg", "46.2", "--temps", "1.5,2.6,6.4,9.9,14.3,17.9,20.3,19.6,15.6,10.9,5.4,2.4",
                                   "--output", "out.csv", "rain.csv"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(read_file(dir / "out.csv") == table_csv(kModelHeader, dates, {&Q, &S, &R, &F, &Pr}));
    }
}

TEST_F(CliTest, CorrigeConvdateAndGenepluieOverManyBlocksEqualOneCallOfTheRoutine)
{
    // Gaps across the block edges, a leading gap, a long gap spanning a
    // whole block and a trailing gap.
    const Forcing f = long_forcing(kLongRows);
    std::vector<double> x = f.P;
    // The gap covers rows 65000 to 131999, so with blocks of 65536 the second block, rows 65536 to
    // 131071, holds no value at all. Filling it needs something carried over from another block.
    for (int t = 65000; t < 132000; ++t)
        x[t] = -3.0;
    // The last 40 rows are missing too, so here the series ends before any later value turns up.
    for (int t = kLongRows - 40; t < kLongRows; ++t)
        x[t] = -1.0;
    std::string csv = "date,value\n";
    for (int t = 0; t < kLongRows; ++t)
        csv += f.dates[t] + "," + format_number(x[t]) + "\n";
    write_file(dir / "x.csv", csv);
    // Both modes run on the same file, so a rule that holds for one way of filling gaps cannot
    // hide a mistake in the other.
    for (double mode : {1.0, 2.0}) {
        SCOPED_TRACE(mode);
        std::vector<double> y(kLongRows);
        c_CORRIGE(kLongRows, x.data(), &mode, y.data());
        const Outcome o = orvalis({"corrige", "--mode", format_number(mode), "x.csv"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(o.out == table_csv("date,corrected", f.dates, {&y}));
    }

    // Routing over many blocks, the routing state carried between them:
    // a long lag and the GR4J shape, with the gaps above.
    struct Routing { double mode, lag, store; };
    // The lag of 150.5 steps is long and no whole number, so outflow just after a block edge
    // depends on rows well before it. The gaps in x pass through the routing as they are, since x
    // and not a corrected series is the input.
    for (const Routing& r : {Routing{11, 150.5, 3}, Routing{22, 40, 12}}) {
        SCOPED_TRACE(r.mode);
        std::vector<double> outflow(kLongRows), level(kLongRows);
        const double params[2] = {r.lag, r.store};
        c_PROPAG(kLongRows, &r.mode, params, x.data(), outflow.data(), level.data());
        const Outcome o = orvalis({"propag", "--mode", format_number(r.mode), "--lag", format_number(r.lag),
                                   "--store", format_number(r.store), "x.csv"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(o.out == table_csv("date,outflow,store_level", f.dates, {&outflow, &level}));
    }

    // Day numbers to date codes and back.
    std::vector<double> days;
    std::string values;
    for (int i = 0; i < kLongRows; ++i) {
        // Steps of 0.37 day give day numbers with varied times of day, from 1 up to 51800.63 at
        // the last row, rather than midnights alone.
        days.push_back(1.0 + i * 0.37);
        values += format_number(days.back()) + "\n";
    }
    write_file(dir / "days.csv", values);
    std::vector<double> codes(kLongRows);
    const int mode1 = 1;
    // The trace mode outlasts the call, so the one found is kept and put back afterwards. It is
    // off meanwhile, so that the direct call adds no trace output to that of the test.
    const int saved = orvalis_trace_mode();
    orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
    c_CONVDATE(kLongRows, &mode1, days.data(), codes.data());
    orvalis_set_trace(saved, nullptr, nullptr);
    const Outcome c = orvalis({"convdate", "--mode", "1", "days.csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    std::string expected = "input,converted\n";
    // The first column is the input itself, so the program has to print back the same text that
    // format_number gave in days.csv.
    for (int i = 0; i < kLongRows; ++i)
        expected += format_number(days[i]) + "," + format_number(codes[i]) + "\n";
    EXPECT_TRUE(c.out == expected);

    // Rain generated in blocks: the numbers and day classes of one run.
    const std::string table_text = read_file(RAIN_TABLE_CSV);
    const std::vector<double> table = orvalis::io::parse_rain_table({"t", table_text});
    const int m = 150000;
    // The numbers are drawn with the seed and count that the command line below gives, 11 and
    // 150000. Start date and first amount have to agree in the same way, or the two series part
    // from the first days on.
    const std::vector<double> U = orvalis::io::uniform_numbers(11u, m);
    std::vector<double> rain(m);
    const double start = 200103050000.0, first = 2.5;
    c_GENEPLUIE(m, &start, U.data(), table.data(), &first, rain.data());
    const Outcome g = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-03-05", "--days",
                               std::to_string(m), "--seed", "11", "--first", "2.5"});
    ASSERT_EQ(g.status, 0) << g.err;
    const std::vector<std::string> lines = split(g.out, '\n');
    // This check has to come first and stop the test, because the loop reads up to lines[m]. The
    // count is the header and one line a day; split gives no empty last piece for the closing line
    // break.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(m) + 1);
    // Characters 0 to 10 are a date such as 2001-03-05 and its comma, so the text from 11 on is
    // the amount. ASSERT_EQ ends the test at the first wrong day instead of listing up to 150000
    // of them.
    for (int i = 0; i < m; ++i)
        ASSERT_EQ(lines[i + 1].substr(11), format_number(rain[i])) << "day " << i;
    // The last day is 149999 days after 2001-03-05. 410 years take 149749 of them, with 99 leap
    // days because 2100, 2200 and 2300 have none and 2400 has one; the other 250 lead from 5 March
    // to 10 November 2411.
    EXPECT_EQ(lines[m].substr(0, 10), "2411-11-10");
}

TEST_F(CliTest, AvrgAregAndGeneparOverManyBlocksEqualOneCallOfTheRoutine)
{
    const Forcing f = long_forcing(kLongRows);
    std::string series = "date,value\n", matrix = "a,b,c\n";
    std::vector<double> columns(3 * static_cast<std::size_t>(kLongRows));
    for (int t = 0; t < kLongRows; ++t) {
        series += f.dates[t] + "," + format_number(f.P[t]) + "\n";
        // The third column is the missing-value code on each third row, and the second has it next
        // to the block edges, so rows with no, one or two codes occur. A difference such as 0.3 -
        // 0.1 is 0.19999999999999998 in doubles, so these values also need their full digits in
        // the text.
        const double row[3] = {f.P[t], f.E[t], t % 3 == 0 ? -9.99 : f.P[t] - f.E[t]};
        // The routine takes the matrix column by column, while the file is written row by row. Row
        // 2 of the second column is at 2 + 140000 * 1 = 140002.
        for (int j = 0; j < 3; ++j)
            columns[t + static_cast<std::size_t>(kLongRows) * j] = row[j];
        matrix += format_number(row[0]) + "," + format_number(row[1]) + "," + format_number(row[2]) + "\n";
    }
    write_file(dir / "x.csv", series);
    write_file(dir / "m.csv", matrix);

    // Row statistics of many blocks, a missing-value code among them.
    const double code = -9.99;
    std::vector<double> mean(kLongRows), rms(kLongRows);
    c_AVRG(kLongRows, 3, &code, columns.data(), mean.data(), rms.data());
    const Outcome a = orvalis({"avrg", "--code", "-9.99", "m.csv"});
    ASSERT_EQ(a.status, 0) << a.err;
    std::string expected = "mean,rms\n";
    for (int t = 0; t < kLongRows; ++t)
        expected += format_number(mean[t]) + "," + format_number(rms[t]) + "\n";
    EXPECT_TRUE(a.out == expected);

    // Forecast tables: narrow ones over many blocks, the forecast state and
    // the row before carried across their edges, and a wide one held until
    // the series ends (its size could be refused), on the first rows.
    const double coefs[3] = {0.5, 0.3, -0.2};
    struct Table { int leads, rows; };
    for (const Table& c : {Table{1, kLongRows}, Table{3, kLongRows}, Table{3000, 300}}) {
        SCOPED_TRACE(c.leads);
        // The routine takes the number of lead times through a pointer to double, hence this copy
        // of the integer.
        const double leads = c.leads;
        // The table has one column more than there are lead times: column 0 is the observed value
        // and column k the forecast k steps ahead, matching the header built below. The wide case
        // holds 300 * 3001 = 900300 values.
        const std::size_t width = static_cast<std::size_t>(c.leads) + 1;
        std::vector<double> table(static_cast<std::size_t>(c.rows) * width);
        c_AREG(c.rows, coefs, &leads, f.P.data(), table.data());
        std::string in = "date,value\n", want = "date,observed";
        for (int k = 1; k <= c.leads; ++k)
            want += ",lead_" + std::to_string(k);
        want += "\n";
        for (int t = 0; t < c.rows; ++t) {
            in += f.dates[t] + "," + format_number(f.P[t]) + "\n";
            want += f.dates[t];
            // The table is stored by columns, so the values of one row lie c.rows apart.
            for (std::size_t k = 0; k < width; ++k)
                want += "," + format_number(table[t + static_cast<std::size_t>(c.rows) * k]);
            want += "\n";
        }
        write_file(dir / "in.csv", in);
        const Outcome o = orvalis({"areg", "--coefs", "0.5,0.3,-0.2", "--leads", std::to_string(c.leads), "in.csv"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(o.out == want);
    }

    // The rain generator's table from the amounts of a whole series, read
    // from a file (room reserved from its size) and from a pipe (kept in
    // blocks).
    std::string days = "date,rainfall\n";
    std::vector<double> amounts;
    for (int t = 0; t < kLongRows; ++t) {
        // Scaling keeps missing values negative, -1 becoming -6, so they are still gaps for the
        // routine and for the program.
        amounts.push_back(f.P[t] * 6.0);
        days += orvalis::io::day_text(orvalis::io::instant_at((700000 + static_cast<std::int64_t>(t)) * 1440)) + ","
                + format_number(amounts.back()) + "\n";
    }
    write_file(dir / "days.csv", days);
    // The routine is told its first day, which must be that of row 0 in days.csv. The program gets
    // no --start here and has to take the day from the dates it reads.
    const orvalis::io::Instant first = orvalis::io::instant_at(700000LL * 1440);
    const double start = orvalis::io::date_code(first);
    std::vector<double> estimated(7 * 8);
    c_GENEPAR(kLongRows, &start, amounts.data(), estimated.data());
    // Both ways of reading must give the table of the single call, so neither the reserved room
    // nor the blocks may change the result.
    for (const char* script : {"\"$ORVALIS\" genepar days.csv", "cat days.csv | \"$ORVALIS\" genepar"}) {
        SCOPED_TRACE(script);
        const Outcome g = shell(script);
        ASSERT_EQ(g.status, 0) << g.err;
        EXPECT_EQ(g.out, orvalis::io::rain_table_csv(estimated));
    }
}

TEST_F(CliTest, RefusalsComeInTheOrderOfAWholeRead)
{
    // avrg, areg and genepar once read their whole input before opening
    // their output: a bad row far down is still reported before an output
    // that cannot be made, or a table too large; corrige and propag open
    // their output before reading on.
    std::string bad;
    for (int t = 0; t < 100000; ++t)
        bad += hour_code(t) + "," + format_number(t % 17 * 0.5) + "\n";
    write_file(dir / "long.csv", bad);
    // The file without the bad row is already written by now, so long.csv and bad.csv differ by
    // this one line, number 100001 as there is no header. Its date lies after the last hourly
    // stamp, in 2012, so the value is all there is to refuse.
    bad += "2099-01-01,x\n";
    write_file(dir / "bad.csv", bad);
    const struct {
        const char* label;
        std::string script;
        // Across these tests the program ends with 2 when input or options are refused and with 1
        // when writing fails, so the status tells which of two faults in one command was met
        // first.
        int status;
        std::string message;
    } cases[] = {
        {"avrg", "cut -d, -f2 bad.csv | \"$ORVALIS\" avrg --code 0 --output no/such/folder.csv", 2,
         "orvalis avrg: <stdin>:100001: cannot read value 'x'"},
        {"areg", "\"$ORVALIS\" areg --coefs 0.5,0.3,0.1 --leads 2 --output no/such/folder.csv bad.csv", 2,
         "orvalis areg: bad.csv:100001: cannot read value 'x'"},
        {"areg into a full disk", "\"$ORVALIS\" areg --coefs 0.5,0.3,0.1 --leads 2 --output /dev/full bad.csv", 2,
         "orvalis areg: bad.csv:100001: cannot read value 'x'"},
        {"areg table too large", "\"$ORVALIS\" areg --coefs 0.5,0.3,0.1 --leads 1000000 --output out.csv bad.csv", 2,
         "orvalis areg: bad.csv:100001: cannot read value 'x'"},
        {"areg table too large, read whole",
         "\"$ORVALIS\" areg --coefs 0.5,0.3,0.1 --leads 1000000 --output no/such/folder.csv long.csv", 2,
         "orvalis areg: AREG: number of lead times (first element): A number of lead times whose table holds fewer "
         "than 2^31 values expected."},
        {"genepar", "\"$ORVALIS\" genepar --start 2001-01-01 --output no/such/folder.csv bad.csv", 2,
         "orvalis genepar: bad.csv:100001: cannot read rainfall 'x'"},
        {"corrige", "\"$ORVALIS\" corrige --mode 1 --output no/such/folder.csv bad.csv", 1,
         "orvalis corrige: no/such/folder.csv: cannot write: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = shell(c.script);
        EXPECT_EQ(o.status, c.status);
        // The whole error text is compared, so a second message, say about the folder as well,
        // fails the case.
        EXPECT_EQ(o.err, c.message + "\n");
        // Only one case names out.csv, and it is refused, so the file may not appear at all.
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

TEST_F(CliTest, EtpOverManyRunsOfTheRoutineWritesTheValuesOfOneWholeRun)
{
    // Steps and starts with stamps on 00:00 every value, every few values
    // (36 h: every other one, so a run may only restart on one of them) or
    // never (starts off the steps' grid), over many runs of 65536 values;
    // and series ETP cannot restart on: over the day number of 29 February
    // 1900, at a step that is no whole number of minutes, with --trace.
    const struct {
        double step;
        const char* start;
        int values;
        bool trace;
    } cases[] = {
        {1.0, "2001-01-01", 200000, false},         {1.0, "200101011230", 200000, false},
        {3.0, "200103150600", 200000, false},       {3.0, "200103150700", 200000, false},
        {0.25, "200106302345", 200000, false},      {24.0, "2001-01-01", 200000, false},
        {24.0, "200101011230", 200000, false},      {48.0, "1950-03-01", 150000, false},
        {36.0, "200101011200", 150000, false},      {25.0, "200101010300", 150000, false},
        {1.0, "1900-01-01", 150000, false},         {24.001, "2001-01-01", 70000, false},
        {1.0, "2001-01-01", 140000, true},
    };
    const double latitude = 0.8;
    const std::vector<double> temps = {1, 2, 6, 9, 14, 17, 20, 19, 15, 10, 5, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " every " + format_number(c.step) + " h");
        const orvalis::io::Instant start = orvalis::io::instant_of(c.start);
        const double code = orvalis::io::date_code(start);
        std::vector<double> pe(c.values);
        const int saved = orvalis_trace_mode();
        orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
        c_ETP(c.values, &c.step, &latitude, temps.data(), &code, pe.data());
        orvalis_set_trace(saved, nullptr, nullptr);
        std::string expected = "date,pe\n";
        const std::int64_t first = orvalis::io::minutes_of(start);
        for (int i = 0; i < c.values; ++i) {
            // Stamps are rounded to whole minutes from the start, not from one another. A step of
            // 24.001 h is 1440.06 minutes: value 8 is at 11520.48, rounded to 11520, and value 9
            // at 12960.54, rounded to 12961.
            const double offset = std::nearbyint(i * (c.step * 60.0));
            expected += orvalis::io::code_text(orvalis::io::instant_at(first + static_cast<std::int64_t>(offset)))
                        + "," + format_number(pe[i]) + "\n";
        }
        std::vector<std::string> args = {"etp",   "--values", std::to_string(c.values), "--step", format_number(c.step),
                                         "--lat", "0.8",      "--temps",  join(temps),            "--start", c.start};
        if (c.trace)
            args.push_back("--trace");
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // The message gives the place of the first difference instead of texts of several
        // megabytes. The form of std::mismatch with both ends is needed, as the two texts may
        // differ in length.
        EXPECT_TRUE(o.out == expected) << "first difference at byte "
                                       << std::mismatch(o.out.begin(), o.out.end(), expected.begin(), expected.end()).first
                                              - o.out.begin();
        // The trace lines of one run: its heading once.
        const std::size_t heading = o.err.find("nval=");
        EXPECT_EQ(heading != std::string::npos, c.trace);
        if (c.trace) {
            EXPECT_EQ(o.err.find("nval=", heading + 1), std::string::npos);
        }
    }
}

// ---- Never losing a file -------------------------------------------------------

TEST_F(CliTest, AnOutputThatIsAnInputIsRefusedWhateverItsName)
{
    // The middle row is missing, so corrige would write something other than what it read. That
    // makes an overwritten c.csv show in the comparison at the end of the loop.
    const std::string data = "2001-01-01,1\n2001-01-02,-1\n2001-01-03,3\n";
    write_file(dir / "c.csv", data);
    const struct {
        const char* label;
        std::string script;
    } cases[] = {
        {"same name", "\"$ORVALIS\" corrige --mode 1 --output c.csv c.csv"},
        {"second path", "\"$ORVALIS\" corrige --mode 1 --output ./c.csv c.csv"},
        {"symbolic link", "ln -sf c.csv link.csv && \"$ORVALIS\" corrige --mode 2 --output link.csv c.csv"},
        {"standard input", "\"$ORVALIS\" corrige --mode 1 --output c.csv < c.csv"},
        {"PE file", "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --pe-from c.csv --output c.csv link.csv"},
        {"state file", "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --state-out c.csv --pe-from link.csv link.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = shell(c.script);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("is the same file as the input"), std::string::npos) << o.err;
        EXPECT_EQ(read_file(dir / "c.csv"), data);
    }
}

TEST_F(CliTest, AFailedOutputLeavesTheOldFileUntouchedAndNoTemporaryFile)
{
    write_file(dir / "in.csv", forcing_csv(long_forcing(20000)));
    write_file(dir / "out.csv", "old results\n");
    std::string bad = forcing_csv(long_forcing(100000));
    // The bad row comes after 100000 good ones, more than six blocks of 16384, so results have
    // already been worked out when the run has to be given up.
    bad += "2099-01-01,1,x\n";
    write_file(dir / "bad.csv", bad);
    const struct {
        const char* label;
        std::string script;
        int status;
    } cases[] = {
        // A file-size limit of 64 KiB: the output of 20000 rows does not fit.
        {"file-size limit", "ulimit -f 64 && \"$ORVALIS\" gr4j --step 1 --params 350,0,90,1.7 --output out.csv in.csv", 1},
        {"file-size limit, synced output",
         "ulimit -f 64 && \"$ORVALIS\" --sync gr4j --step 1 --params 350,0,90,1.7 --output out.csv in.csv", 1},
        // Blocks written by the threads that format them, in order: the
        // failed write of one stops the rest.
        {"file-size limit, PE series in runs",
         "ulimit -f 64 && \"$ORVALIS\" etp --values 300000 --step 1 --start 1950-01-01 --lat 0.8 "
         "--temps 1,2,6,9,14,17,20,19,15,10,5,2 --output out.csv",
         1},
        {"file-size limit, date codes", "seq 30000 230000 > days.csv && ulimit -f 64 && "
                                        "\"$ORVALIS\" convdate --mode 1 --output out.csv days.csv",
         1},
        {"file-size limit, forecast table",
         "cut -d, -f1,2 in.csv > flow.csv && ulimit -f 64 && "
         "\"$ORVALIS\" areg --coefs 0.5,0.3,0.1 --leads 200 --output out.csv flow.csv",
         1},
        {"bad row after many blocks", "\"$ORVALIS\" gr4j --step 1 --params 350,0,90,1.7 --output out.csv bad.csv", 2},
        {"state file beyond the limit",
         "ulimit -f 64 && \"$ORVALIS\" gr4j --step 1 --params 350,0,90,1.7 --state-out out.csv --output o.csv in.csv", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = shell(c.script);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(read_file(dir / "out.csv"), "old results\n");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".out.csv", 0) == 0)
                left.push_back(entry.path().filename().string());
        // The message is built only when the check fails, so front() is not reached on an empty
        // list.
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

TEST_F(CliTest, EveryWriteIsCheckedAndStandardOutputIsNeededOnlyWhenWritten)
{
    write_file(dir / "in.csv", "2001-01-01,1,0.5\n2001-01-02,0,0.5\n");
    const struct {
        const char* label;
        std::string script;
        int status;
    } cases[] = {
        {"help into a full disk", "\"$ORVALIS\" --help > /dev/full", 1},
        {"subcommand help into a full disk", "\"$ORVALIS\" gr4j --help > /dev/full", 1},
        {"version into a full disk", "\"$ORVALIS\" --version > /dev/full", 1},
        {"results into a full disk", "\"$ORVALIS\" gr4j --params 350,0,90,1.7 in.csv > /dev/full", 1},
        {"demo summary into a full disk", "\"$ORVALIS\" demo --output demo.csv > /dev/full", 1},
        {"results to closed standard output", "\"$ORVALIS\" gr4j --params 350,0,90,1.7 in.csv 1>&-", 1},
        {"output file with standard output closed",
         "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --output o.csv in.csv 1>&- && test -s o.csv", 0},
        {"output synced to disk, the same text",
         "\"$ORVALIS\" --sync gr4j --params 350,0,90,1.7 --output o.csv in.csv && "
         "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --output p.csv in.csv && cmp o.csv p.csv",
         0},
        {"state file with standard output closed",
         "\"$ORVALIS\" gr4j --params 350,0,90,1.7 --output o.csv --state-out s.json in.csv 1>&- && test -s s.json", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = shell(c.script);
        EXPECT_EQ(o.status, c.status) << o.err;
    }
}

// ---- Reading text with care ---------------------------------------------------------

TEST_F(CliTest, ByteOrderMarksUnderflowsAndHugeFieldsAreHandledWithCare)
{
    // A byte-order mark before a data row keeps the row.
    const Outcome bom = orvalis({"corrige", "--mode", "1"}, "\xEF\xBB\xBF" "2001-01-01,4\n2001-01-02,-1\n");
    ASSERT_EQ(bom.status, 0) << bom.err;
    // The missing second value is filled with the 4 before it, so this also shows that the first
    // row was used and not merely printed.
    EXPECT_EQ(bom.out, "date,corrected\n2001-01-01,4\n2001-01-02,4\n");
    const Outcome bom_header = orvalis({"convdate", "--mode", "0"}, "\xEF\xBB\xBFvalue\n200101010000\n");
    ASSERT_EQ(bom_header.status, 0) << bom_header.err;
    // Two lines are the header and one row: the word value was still known as a header behind the
    // mark.
    EXPECT_EQ(split(bom_header.out, '\n').size(), 2u);

    // Magnitudes below the smallest double read as strtod reads them.
    const Outcome tiny = orvalis({"corrige", "--mode", "1"}, "2001-01-01,1e-400\n2001-01-02,4.9e-324\n");
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    // 1e-400 is too small for a double and becomes 0. 4.9e-324 rounds to the smallest one above
    // zero, whose shortest text is 5e-324.
    EXPECT_EQ(tiny.out, "date,corrected\n2001-01-01,0\n2001-01-02,5e-324\n");
    // Overflow is treated differently from underflow: 1e400 is refused, not read as infinity, and
    // a refused first line is not passed over as a header.
    const Outcome huge = orvalis({"corrige", "--mode", "1"}, "2001-01-01,1e400\n");
    EXPECT_EQ(huge.status, 2);
    EXPECT_EQ(huge.err, "orvalis corrige: <stdin>:1: cannot read value '1e400'\n");

    // A long field with control bytes: its first 60 characters, escaped.
    std::string field = "ab";
    // The zero byte is added as a single character, since a string literal would end at it.
    field += '\0';
    field += '\x1b';
    field += std::string(2000000, 'z');
    const Outcome big = orvalis({"corrige", "--mode", "1"}, "2001-01-01,1\n2001-01-02," + field + "\n");
    EXPECT_EQ(big.status, 2);
    // The limit of 60 counts characters of the field, not of the escaped text: a, b, the two
    // control bytes and 56 times z. The total is 4 + 2000000.
    EXPECT_EQ(big.err, "orvalis corrige: <stdin>:2: cannot read value 'ab\\x00\\x1b" + std::string(56, 'z')
                           + "...' (2000004 characters)\n");

    // Option values the option parser refuses are quoted the same way.
    const Outcome long_option = orvalis({"gr4j", "--params", "350,0,90,1.7", "--step", std::string(5000, '9') + "x"});
    EXPECT_EQ(long_option.status, 2);
    EXPECT_EQ(long_option.err, "orvalis gr4j: Could not convert: --step = '" + std::string(60, '9')
                                   + "...' (5001 characters)\n");
    const Outcome escaped = orvalis({"convdate", "--mode=1\x1b[31m"});
    EXPECT_EQ(escaped.status, 2);
    // The value is shorter than 60 characters, so it is quoted whole and without a count, but the
    // escape byte is still spelled out so that it does not reach the terminal.
    EXPECT_EQ(escaped.err, "orvalis convdate: Could not convert: --mode = '1\\x1b[31m'\n");
}

TEST_F(CliTest, GenepluieTakesDaysAsFarAsTheCalendarGoes)
{
    const Outcome last = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "9999-12-01", "--days", "31"});
    ASSERT_EQ(last.status, 0) << last.err;
    // The start day counts as the first, so 31 days from 1 December end on the 31st, the last date
    // with a four-digit year.
    EXPECT_EQ(split(last.out, '\n').back().substr(0, 10), "9999-12-31");
    const Outcome beyond = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "9999-12-01", "--days", "32"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err, "orvalis genepluie: --days 32: from 9999-12-01 the calendar ends after 31 days, on "
                          "9999-12-31\n");
    const Outcome too_many = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "0001-01-01", "--days",
                                      "3652060"});
    EXPECT_EQ(too_many.status, 2);
    // From 0001-01-01 to 9999-12-31 there are 9999 * 365 + 2424 leap days = 3652059 days, so the
    // request is one too many and is refused by the range of the option.
    EXPECT_NE(too_many.err.find("from 1 to 3652059"), std::string::npos) << too_many.err;
}

// ---- Memory -----------------------------------------------------------------------

TEST_F(CliTest, Gr4jMemoryDoesNotGrowWithTheSeries)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make resident sizes meaningless";
#endif
    // 600000 hourly rows (about 20 MB of text, 70 MB of output): a run in
    // blocks, read ahead and formatted on other threads, holds about 20 MB;
    // keeping every block's numbers would take some 40 MB more.
    std::string csv;
    csv.reserve(600000 * 24);
    const Forcing f = long_forcing(24 * 365);
    for (int t = 0; t < 600000; ++t) {
        // The numbers of one year, 8760 rows, are used over and over while the stamps go on, so
        // the test process itself holds little more than the text.
        const int k = t % (24 * 365);
        csv += hour_code(t) + "," + format_number(f.P[k]) + "," + format_number(f.E[k]) + "\n";
    }
    write_file(dir / "big.csv", csv);
    csv.clear();
    // The program is started directly, not through the fixture, because wait4 reports the usage of
    // this one child. On Linux the peak carries over exec, so memory the test process holds at the
    // fork counts as well.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The closing null needs the cast, as execl takes a variable number of arguments and looks
        // for a char pointer at their end.
        execl(ORVALIS_CLI_PROGRAM, ORVALIS_CLI_PROGRAM, "gr4j", "--step", "1", "--params", "350,0,90,30",
              "--output", (dir / "out.csv").c_str(), (dir / "big.csv").c_str(), static_cast<char*>(nullptr));
        // This is reached only if the program could not be started. _exit leaves at once, without
        // running the exit handlers or flushing the buffers copied from the test process.
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // ru_maxrss is in KiB on Linux, so the limit is 40 MiB: above the 20 MB a run needs, below
    // what keeping the numbers of the whole series would add up to.
    EXPECT_LT(usage.ru_maxrss, 40 * 1024) << "peak resident set in KiB";
}

// Peak resident set, in KiB, of the program run with args.
long peak_kib_of(const std::vector<std::string>& args)
{
    // The list is complete before the fork, leaving the child nothing to do but exec. It points
    // into args, whose strings have to stay alive until then; the casts are there because execv
    // wants non-const pointers.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORVALIS_CLI_PROGRAM));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(ORVALIS_CLI_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    // The order of the tests matters: with a failed fork, wait4(-1) would wait for any child at
    // all, and the exit status means something only after WIFEXITED. Every failure gives -1, which
    // callers must rule out before they compare sizes.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

TEST_F(CliTest, AvrgAndAregWorkRowByRowInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make resident sizes meaningless";
#endif
    // A million rows: a matrix of three columns (about 25 MB of text) and
    // a dated series (about 20 MB). Held whole, their numbers and texts took
    // well over 100 MB; read, run and written in blocks they take a few.
    constexpr int kRows = 1000000;
    std::string matrix, series;
    matrix.reserve(kRows * 26);
    series.reserve(kRows * 21);
    char text[64];
    for (int t = 0; t < kRows; ++t) {
        const int a = t % 1013, b = t % 7919;
        matrix += std::string(text, std::to_chars(text, text + 64, a * 0.125).ptr) + ","
                  + std::string(text, std::to_chars(text, text + 64, b * -0.5).ptr) + (t % 5 == 0 ? ",-999\n" : ",3.25\n");
        // Increasing stamps a minute apart, on the first 28 days of each month.
        const int day = t / 1440, minute = t % 1440;
        // Years of twelve months of 28 days avoid month lengths, as each real month has these
        // days. Minute 40320 is day 28 and becomes 190002010000; a million minutes are under 695
        // days and end in 1902.
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d,", 1900 + day / 336, day % 336 / 28 + 1, day % 28 + 1,
                      minute / 60, minute % 60);
        // The stamp, its comma and the closing null take 14 characters, so the number written from
        // position 20 on leaves them intact. to_chars adds no null, hence the string made from two
        // pointers.
        series += std::string(text) + std::string(text + 20, std::to_chars(text + 20, text + 64, a * 0.01).ptr) + "\n";
    }
    write_file(dir / "matrix.csv", matrix);
    write_file(dir / "series.csv", series);
    matrix = std::string();
    series = std::string();
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::size_t lines;
    } cases[] = {
        {"avrg", {"avrg", "--code", "-999", "--output", (dir / "rows.csv").string(), (dir / "matrix.csv").string()},
         kRows + 1},
        {"areg",
         {"areg", "--coefs", "0.5,0.3,0.1", "--leads", "3", "--output", (dir / "table.csv").string(),
          (dir / "series.csv").string()},
         kRows + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const long kib = peak_kib_of(c.args);
        // A failed run gives -1, which would pass the limit below, so it has to be caught here.
        ASSERT_GT(kib, 0) << "the run failed";
        EXPECT_LT(kib, 64 * 1024) << "peak resident set in KiB";
        // The output path is the last argument but one, so new cases must keep the order of output
        // and then input. Counting lines shows that the run was complete; the values themselves
        // are compared in the tests over many blocks.
        const std::string out = read_file(c.args[c.args.size() - 2]);
        EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), c.lines);
    }
}

} // namespace
