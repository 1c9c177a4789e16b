// Ratios between benchmarks run in the same process, printed after the
// runs: each pair names a candidate and its baseline.
#ifndef ORVALIS_BENCH_RATIOS_H
#define ORVALIS_BENCH_RATIOS_H

// Registers a ratio line; returns a dummy value for static registration.
int register_ratio(const char* label, const char* candidate, const char* baseline);

#define ORVALIS_BENCH_RATIO(id, label, candidate, baseline) \
    static const int orvalis_ratio_##id = register_ratio(label, candidate, baseline)

#endif
