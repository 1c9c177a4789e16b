// Row statistics: time per element of AVRG for three shapes of the same
// number of entries, few long rows, a square, many short rows.
#include "ratios.h"
#include "orvalis.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times c_AVRG on a matrix of m rows and n columns filled with a repeating pattern that includes
// the missing code. The three wrappers hold 4194304 entries each (4 x 2^20, 2048 x 2048, 2^20 x
// 4), so only the shape differs between them, and the ratios set the two extreme shapes against
// the square.
void avrg(benchmark::State& state, int m, int n)
{
    std::vector<double> matrix(static_cast<std::size_t>(m) * n);
    // Entries 0, 7, 14 and so on hold the code passed to the routine; the others cycle through 0
    // to 6, as entry 15 gives 0.5 * 2 = 1.
    for (std::size_t i = 0; i < matrix.size(); ++i) matrix[i] = (i % 7 == 0) ? -999.0 : 0.5 * (i % 13);
    std::vector<double> mean(m), rms(m);
    const double code = -999.0;
    for (auto _ : state) {
        c_AVRG(m, n, &code, matrix.data(), mean.data(), rms.data());
        benchmark::DoNotOptimize(mean.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(matrix.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_AvrgFewRows(benchmark::State& st) { avrg(st, 4, 1 << 20); }
void BM_AvrgSquare(benchmark::State& st) { avrg(st, 2048, 2048); }
void BM_AvrgManyRows(benchmark::State& st) { avrg(st, 1 << 20, 4); }
BENCHMARK(BM_AvrgFewRows);
BENCHMARK(BM_AvrgSquare);
BENCHMARK(BM_AvrgManyRows);

ORVALIS_BENCH_RATIO(avrg_few, "AVRG per element: 4 rows / 2048 x 2048", "BM_AvrgFewRows", "BM_AvrgSquare");
ORVALIS_BENCH_RATIO(avrg_many, "AVRG per element: 2^20 rows of 4 / 2048 x 2048", "BM_AvrgManyRows", "BM_AvrgSquare");

} // namespace
