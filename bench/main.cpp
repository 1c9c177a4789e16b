// Runs every benchmark, then prints each registered candidate/baseline pair
// as a ratio of CPU time per iteration (wall-clock time for benchmarks that
// use real time), or of the per_step counter when both report one. With
// repetitions (--benchmark_repetitions=N, best interleaved with
// --benchmark_enable_random_interleaving=true on a busy machine) each
// benchmark counts with its fastest repetition.
#include "ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Ratio {
    std::string label, candidate, baseline;
};

std::vector<Ratio>& ratios()
{
    static std::vector<Ratio> r;
    return r;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns; // per step where counted, else per iteration
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) continue;
            // Keyed by the bare name: options such as min_time and
            // real_time add suffixes after a '/'. Wall-clock time where the
            // benchmark asks for it (work spread over threads).
            const std::string full = r.benchmark_name();
            const std::string name = full.substr(0, full.find('/'));
            const bool real = full.find("/real_time") != std::string::npos;
            auto it = r.counters.find("per_step");
            const double seconds = real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            const double value = it != r.counters.end() ? it->second.value * 1e9
                                                        : seconds * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto known = ns.find(name);
            if (known == ns.end() || value < known->second) ns[name] = value;
        }
    }
};

} // namespace

int register_ratio(const char* label, const char* candidate, const char* baseline)
{
    ratios().push_back({label, candidate, baseline});
    return 0;
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios, candidate / baseline, measured in this process:\n");
    for (const Ratio& r : ratios()) {
        if (!reporter.ns.count(r.candidate) || !reporter.ns.count(r.baseline)) continue;
        const double c = reporter.ns[r.candidate], b = reporter.ns[r.baseline];
        std::printf("  %-48s %10.1f ns / %10.1f ns = %.3f\n", r.label.c_str(), c, b, c / b);
    }
    benchmark::Shutdown();
    return 0;
}
