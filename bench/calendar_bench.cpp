// Day-number arithmetic far in the future costs what it costs today: the
// day count is in closed form, not a year-by-year sum.
#include "internal/date_code.h"
#include "orvalis.h"
#include "ratios.h"

#include <benchmark/benchmark.h>

namespace {

void to_date(benchmark::State& state, int year)
{
    const double day = DATE2DOUBLE(year, 7, 14);
    CalendarDate d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(date_of_day_number(day, &d));
        benchmark::ClobberMemory();
    }
}

void BM_DayNumberToDate_2006(benchmark::State& st) { to_date(st, 2006); }
void BM_DayNumberToDate_9000000(benchmark::State& st) { to_date(st, 9000000); }
BENCHMARK(BM_DayNumberToDate_2006);
BENCHMARK(BM_DayNumberToDate_9000000);
ORVALIS_BENCH_RATIO(far_year, "day number to date: year 9,000,000 / year 2006", "BM_DayNumberToDate_9000000",
                    "BM_DayNumberToDate_2006");

} // namespace
