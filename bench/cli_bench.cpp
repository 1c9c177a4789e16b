// The orvalis program against its routines: gr4j and gr2m on 1e6 hourly rows
// file to file, etp (across 2100-02-29, from 1950, and from 1950 to /dev/null),
// convdate without --trace, and corrige, avrg, propag, areg, genepar and
// genepluie on 1e6 rows, each run as a child process and timed on the wall
// clock against the routine alone on the same numbers in this process; the
// peak resident memory of gr4j on 1e7 rows and of avrg and areg on 1e6,
// read with getrusage through a small launcher (the program's own pages
// only, not those of this process); and the cost of a trace line handed to a
// receiver. ORVALIS_BENCH_PROGRAM, when set, names another build of the
// program to run instead (an earlier one, to compare).
// The judging and fitting subcommands on 1e6 hourly rows with observed
// flows: evaluate against GR4J and the criteria alone, calibrate against
// the calibration routine alone, the report page against evaluate; and
// their peak resident memory on 1e7 rows.
#include "orvalis.h"
#include "ratios.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times child-process runs of the command-line program against direct calls of the library
// routines on the same numbers, and pairs the two by name into ratios. The input generators write
// a CSV under the temporary folder and keep the same values in memory; the shared ones sit in
// function-local statics, built on first use. Command-line benchmarks build an argument list that
// run_program or peak_kib turns into a child, while routine benchmarks fill vectors here. A ratio
// is meaningful only while the command-line options and the routine's constants agree, so change
// them together. Benchmarks that change the trace mode set it to printing when they end.
std::string scratch(const char* name)
{
    // An unset or empty TMPDIR falls back to /tmp. The process id in the name keeps two benchmark
    // processes running at once from overwriting each other's files.
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/orvalis-bench-" + std::to_string(getpid()) + "-" + name;
}

// Row t of the file holds P[t] and E[t], so the program and the in-process routine work on the
// same input.
struct Hourly {
    std::vector<double> P, E;
    std::string file;
};

// n hourly rows of rainfall and PE written as 'date,rainfall,PE'.
Hourly write_hourly(std::size_t n, const char* name)
{
    // The generator has a fixed seed, so a given n yields the same rows in each run and timings
    // can be compared between builds.
    Hourly h;
    h.file = scratch(name);
    std::FILE* out = std::fopen(h.file.c_str(), "w");
    synthetic_forcing::Uniforms numbers(2024u);
    const auto next = [&numbers] { return numbers.next(); };
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1901, month = 0, day = 0;
    for (std::size_t t = 0; t < n; ++t) {
        // One draw decides whether the hour is dry (nine in ten) and a wet hour takes a second
        // draw for its depth, from 0 to 2.999. Cutting to thousandths lets the six digits of %g
        // carry the value exactly: 2.999 read back from the text is the same double as 2999.0 /
        // 1000.0.
        const double p = next() < 0.9 ? 0.0 : std::floor(next() * 3000.0) / 1000.0;
        // The sine completes one cycle in 24 rows (24 x 0.2618 is 6.283), so PE swings daily
        // between 0 and 0.2, cut to thousandths for the same reason as the rainfall.
        const double e = std::floor((0.1 + 0.1 * std::sin(t * 0.2617993877991494)) * 1000.0) / 1000.0;
        h.P.push_back(p);
        h.E.push_back(e);
        std::fprintf(out, "%04d%02d%02d%02d00,%g,%g\n", year, month + 1, day + 1, static_cast<int>(t % 24), p, e);
        // month and day count from 0, and the short circuit advances day only after hour 23. In
        // February 1904 the increment that reaches 29 equals 28 + 1 and rolls over to March. 1e7
        // rows are about 1140 years, so the year ends near 3041 and still fits its four digits.
        if (t % 24 == 23 && ++day == kMonth[month] + (month == 1 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0)) {
            day = 0;
            if (++month == 12) {
                month = 0;
                ++year;
            }
        }
    }
    std::fclose(out);
    return h;
}

// The rows are generated on the first call only. The library may call a benchmark function several
// times while it settles the iteration count, and the static spares it writing the file again. The
// file stays on disk because the GR4J and GR2M benchmarks both read it.
const Hourly& million() { static const Hourly h = write_hourly(1000000, "hourly.csv"); return h; }

// An empty ORVALIS_BENCH_PROGRAM counts as unset. The path goes to execv as it stands, and execv
// does not search PATH, so a bare program name is looked up in the current folder.
const char* program()
{
    const char* other = std::getenv("ORVALIS_BENCH_PROGRAM");
    return other && *other ? other : ORVALIS_CLI_PROGRAM;
}

// The pointers refer to the strings inside args, which must outlive the result and stay unmodified
// until the child has started. The const_cast is there because the exec and spawn calls take char*
// const[].
std::vector<char*> argv_of(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv and posix_spawn find the end of the list by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// Reports on stderr a child that was killed by a signal or ended with a nonzero code. The number
// printed is the raw wait status, not the exit code: on Linux a code of 127 appears as 32512.
void report_status(int status)
{
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "orvalis exited with status %d\n", status);
}

// Runs the program with args (args[0] standing for the program), for its
// time.
void run_program(std::vector<std::string> args)
{
    // args is a copy, so replacing its first entry leaves the caller's list as it was for the next
    // iteration.
    args[0] = program();
    // Built before the fork, so that the child has nothing to allocate and goes straight to execv.
    std::vector<char*> argv = argv_of(args);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the flushing of stdio
        // buffers inherited from this process, which would otherwise write pending output twice.
        _exit(127);
    }
    // Waiting here puts the child's whole life, from start to exit, inside the timed iteration.
    int status = 0;
    waitpid(child, &status, 0);
    report_status(status);
}

// Runs the program with args as run_program does, from the peak launcher
// (see peak_launcher.c); returns its peak resident set in KiB, the
// program's own: a child forked from this process would count the pages of
// the series the benchmarks hold.
long peak_kib(std::vector<std::string> args)
{
    // The program takes slot 0 first and the launcher is then put in front of it, giving launcher,
    // program, options. In the other order the launcher would be overwritten.
    args[0] = program();
    args.insert(args.begin(), ORVALIS_PEAK_LAUNCHER);
    std::vector<char*> argv = argv_of(args);
    // The launcher's figure comes back through this pipe: the child has its write end as
    // descriptor 3, which leaves the program's standard output and error alone.
    int figure[2];
    if (pipe(figure) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The close has to come before the dup2. If pipe returned descriptors 3 and 4, the read end is
    // 3: it is closed, then 4 is copied onto 3. In reverse order the close would shut the copy
    // just made.
    posix_spawn_file_actions_addclose(&actions, figure[0]);
    posix_spawn_file_actions_adddup2(&actions, figure[1], 3);
    pid_t launcher = 0;
    // posix_spawn returns an error number, 0 on success, and does not report through errno.
    const int failed = posix_spawn(&launcher, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This copy of the write end must be closed before reading: while it stays open the read loop
    // would never see end of file and would block for good.
    close(figure[1]);
    std::string text;
    char buffer[64];
    // After a failed spawn the short circuit skips reading. Otherwise the loop gathers the figure
    // in pieces, as one read may return only part of it, and stops at end of file or on an error.
    for (ssize_t got; !failed && (got = read(figure[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(figure[0]);
    if (failed) {
        std::fprintf(stderr, "%s: cannot be run\n", argv[0]);
        return -1;
    }
    int status = 0;
    // Waits only after the pipe has been drained, so the launcher cannot be stuck on a full pipe
    // while this process waits for it.
    waitpid(launcher, &status, 0);
    report_status(status);
    // A launcher that wrote nothing gives -1, which shows up as a slightly negative peak_MiB
    // rather than as a plausible small figure.
    return text.empty() ? -1 : std::strtol(text.c_str(), nullptr, 10);
}

// Adds the time per row as a counter. The rate flag multiplies rows by the iteration count and
// divides by the elapsed time, and the invert flag turns that into seconds per row: 1e6 rows in
// 0.5 s give 5e-7, printed as 500n.
void per_row(benchmark::State& state, double rows)
{
    state.counters["per_step"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs the whole path: start the process, parse the CSV, run the model, format and write the
// flows. The output is overwritten by each iteration and removed once, after the loop, so the
// removal is not timed.
void BM_CliGr4jFileToFile(benchmark::State& state)
{
    const Hourly& h = million();
    const std::string out = scratch("flow.csv");
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "gr4j", "--step", "1", "--params", "350,0,90,30", "--output", out, h.file});
    std::remove(out.c_str());
    per_row(state, static_cast<double>(h.P.size()));
}

// Counterpart of BM_CliGr4jFileToFile, with the same step and the parameters of its --params
// option. The output vectors are allocated before the loop, so only the model is timed.
void BM_Gr4jRoutineAlone(benchmark::State& state)
{
    const Hourly& h = million();
    const int n = static_cast<int>(h.P.size());
    const double params[4] = {350.0, 0.0, 90.0, 30.0}, fill[2] = {0.6, 0.7};
    std::vector<double> s(ORVALIS_GR4J_STATE_LENGTH), Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : state) {
        // The state is set again before each run, so that each iteration starts from the same fill
        // instead of from where the previous one ended.
        orvalis_gr4j_initial_state(params, fill, s.data());
        orvalis_gr4j_run(n, 1.0, params, h.P.data(), h.E.data(), s.data(), Q.data(), S.data(), R.data(), F.data(),
                         Pr.data());
        benchmark::DoNotOptimize(Q.data());
    }
    per_row(state, n);
}

// GR2M on the same rows, each taken as a step of an hour: the program's
// reading and writing against a cheaper model than GR4J.
void BM_CliGr2mFileToFile(benchmark::State& state)
{
    const Hourly& h = million();
    const std::string out = scratch("flow-gr2m.csv");
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "gr2m", "--step", "1", "--params", "400,0.9", "--output", out, h.file});
    std::remove(out.c_str());
    per_row(state, static_cast<double>(h.P.size()));
}

// Takes the parameters 400 and 0.9 that BM_CliGr2mFileToFile passes as text, on the same million
// rows, and also sets the state again in each iteration.
void BM_Gr2mRoutineAlone(benchmark::State& state)
{
    const Hourly& h = million();
    const int n = static_cast<int>(h.P.size());
    const double params[2] = {400.0, 0.9}, fill[2] = {0.6, 0.7};
    std::vector<double> s(ORVALIS_GR2M_STATE_LENGTH), Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : state) {
        orvalis_gr2m_initial_state(params, fill, s.data());
        orvalis_gr2m_run(n, 1.0, params, h.P.data(), h.E.data(), s.data(), Q.data(), S.data(), R.data(), F.data(),
                         Pr.data());
        benchmark::DoNotOptimize(Q.data());
    }
    per_row(state, n);
}

// Records the peak of a single child. The file is too big to keep, so it is written and removed
// here.
void BM_CliGr4jPeakMemory1e7(benchmark::State& state)
{
    // Only the file name is kept: the temporary with its two series, 160 MB of doubles at 1e7
    // rows, is freed at the end of this statement.
    const std::string in = write_hourly(10000000, "hourly-1e7.csv").file;
    const std::string out = scratch("flow-1e7.csv");
    long kib = 0;
    for (auto _ : state)
        kib = peak_kib({ORVALIS_CLI_PROGRAM, "gr4j", "--step", "1", "--params", "350,0,90,30", "--output", out, in});
    std::remove(in.c_str());
    std::remove(out.c_str());
    state.counters["peak_MiB"] = static_cast<double>(kib) / 1024.0;
}

// The three series are indexed by row and have equal lengths. A missing observation is NaN in Q
// and an empty last field in the file.
struct Observed {
    std::vector<double> P, E, Q;
    std::string file;
};

// n hourly rows 'date,rainfall,PE,observed', one observation in fifty
// missing (NaN in Q).
Observed write_observed(std::size_t n, const char* name)
{
    // Starts from the plain hourly file, then reads it back line by line and writes each row again
    // with a fourth column.
    const Hourly h = write_hourly(n, name);
    Observed o;
    o.P = h.P;
    o.E = h.E;
    o.file = h.file;
    std::FILE* in = std::fopen(h.file.c_str(), "r");
    const std::string with = h.file + ".observed";
    std::FILE* out = std::fopen(with.c_str(), "w");
    char line[128];
    double q = 0.5;
    for (std::size_t t = 0; t < n && std::fgets(line, sizeof line, in); ++t) {
        // Drops the newline so that the observed value can be appended to the same row.
        line[std::strcspn(line, "\n")] = '\0';
        // The flow keeps 98 % of its last value and gains 0.3 of the rainfall: from 0.5 a dry hour
        // gives 0.49, an hour with 2.0 of rain 1.09. It is advanced on rows without an observation
        // too, so a gap does not disturb later flows.
        q = 0.98 * q + 0.3 * o.P[t];
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", q);
        // Q takes the value parsed back from the four-decimal text, not q itself, so that the
        // routine sees what a reader of the file sees. Rows 7, 57, 107 and so on are the missing
        // ones.
        o.Q.push_back(t % 50 == 7 ? std::nan("") : std::strtod(text, nullptr));
        std::fprintf(out, "%s,%s\n", line, t % 50 == 7 ? "" : text);
    }
    std::fclose(in);
    std::fclose(out);
    // Both names are in the same folder, so the rename stays within one file system and replaces
    // the three-column file under the name already stored in o.file.
    std::rename(with.c_str(), h.file.c_str());
    return o;
}

// Built once and shared by the evaluate, report and calibrate benchmarks with their in-process
// counterparts, so those ratios rest on the same rows.
const Observed& observed_million() { static const Observed o = write_observed(1000000, "observed.csv"); return o; }

// Sends the simulated flows to /dev/null, so no output file needs removing and disk writes stay
// out of the time.
void BM_CliEvaluate(benchmark::State& state)
{
    const Observed& o = observed_million();
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "evaluate", "gr4j", "--step", "1", "--params", "350,0,90,30", "--output",
                     "/dev/null", o.file});
    per_row(state, static_cast<double>(o.P.size()));
}

// What evaluate computes, in this process: GR4J over the rows, then every
// criterion of the period after the year of warm-up.
void BM_EvaluateRoutinesAlone(benchmark::State& state)
{
    const Observed& o = observed_million();
    // 8760 hours are 365 days of 24. The model runs over them too, but the criteria start after
    // them.
    const int n = static_cast<int>(o.P.size()), warmup = 8760;
    const double params[4] = {350.0, 0.0, 90.0, 30.0}, fill[2] = {0.6, 0.7};
    std::vector<double> s(ORVALIS_GR4J_STATE_LENGTH), Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : state) {
        orvalis_gr4j_initial_state(params, fill, s.data());
        orvalis_gr4j_run(n, 1.0, params, o.P.data(), o.E.data(), s.data(), Q.data(), S.data(), R.data(), F.data(),
                         Pr.data());
        for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
            orvalis_score score;
            // Both series are shifted by the same warm-up, so simulated and observed flows stay
            // aligned hour for hour over the remaining 991,240 rows.
            orvalis_criterion(c, ORVALIS_TRANSFORM_NONE, n - warmup, Q.data() + warmup, o.Q.data() + warmup, &score);
            benchmark::DoNotOptimize(score.value);
        }
    }
    // Divides by all n rows, as the program benchmark does, although the criteria skip the
    // warm-up: the two per_step figures share one denominator.
    per_row(state, n);
}

// Uses the step, parameters and file of BM_CliEvaluate, which is the denominator of its ratio, so
// the ratio shows what the page costs beyond an evaluation.
void BM_CliReport(benchmark::State& state)
{
    const Observed& o = observed_million();
    const std::string page = scratch("page.html");
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "report", "gr4j", "--step", "1", "--params", "350,0,90,30", "-o", page,
                     o.file});
    std::remove(page.c_str());
    per_row(state, static_cast<double>(o.P.size()));
}

// The run limit given both to the program and to the routine. The label of the cli_calibrate ratio
// spells out the 10, so it changes with this constant.
constexpr int kCalibrationRuns = 10;

// Held to one thread because the counterpart makes a single orvalis_calibrate call. per_step
// divides the whole calibration by the row count, not by rows times model runs.
void BM_CliCalibrate(benchmark::State& state)
{
    const Observed& o = observed_million();
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "calibrate", "gr4j", "--step", "1", "--threads", "1", "--max-runs",
                     std::to_string(kCalibrationRuns), "--output", "/dev/null", o.file});
    per_row(state, static_cast<double>(o.P.size()));
}

void BM_CalibrateRoutineAlone(benchmark::State& state)
{
    const Observed& o = observed_million();
    // Value initialisation sets the fields not assigned below to zero, criterion and transform
    // among them. The command line of BM_CliCalibrate names neither of them.
    orvalis_calibration pb{};
    pb.model = ORVALIS_MODEL_GR4J;
    pb.step = 1.0;
    pb.n = static_cast<int>(o.P.size());
    // The problem only points at the series. They belong to the static behind observed_million,
    // which outlives the loop.
    pb.P = o.P.data();
    pb.E = o.E.data();
    pb.Qobs = o.Q.data();
    pb.fill[0] = 0.6;
    pb.fill[1] = 0.7;
    pb.warmup = 8760;
    pb.end = pb.n;
    pb.max_runs = kCalibrationRuns;
    // Scratch space for the routine, one double per row, allocated once outside the timing.
    std::vector<double> work(o.P.size());
    for (auto _ : state) {
        orvalis_calibration_result r;
        orvalis_calibrate(&pb, work.data(), &r);
        benchmark::DoNotOptimize(r.score.value);
    }
    per_row(state, pb.n);
}

// Peak resident memory of each on 1e7 hourly rows (about 280 MB of text).
void judging_peak(benchmark::State& state, const std::vector<std::string>& args)
{
    // Static, so the three peak benchmarks share one file, written by whichever runs first. The
    // in-memory series are dropped with the temporary.
    static const std::string in = write_observed(10000000, "observed-1e7.csv").file;
    std::vector<std::string> full = {ORVALIS_CLI_PROGRAM};
    // The callers cannot know the generated path, so they write FILE where it belongs in the
    // argument list.
    for (const std::string& a : args)
        full.push_back(a == "FILE" ? in : a);
    long kib = 0;
    for (auto _ : state)
        kib = peak_kib(full);
    state.counters["peak_MiB"] = static_cast<double>(kib) / 1024.0;
    // Spreads the whole peak over the rows, fixed costs of the process included: 100,000 KiB would
    // give 10.24 bytes a row.
    state.counters["bytes_a_row"] = static_cast<double>(kib) * 1024.0 / 1e7;
}

void BM_CliEvaluatePeakMemory1e7(benchmark::State& state)
{
    judging_peak(state, {"evaluate", "gr4j", "--step", "1", "--params", "350,0,90,30", "--output", "/dev/null", "FILE"});
}

void BM_CliCalibratePeakMemory1e7(benchmark::State& state)
{
    judging_peak(state, {"calibrate", "gr4j", "--step", "1", "--max-runs", "3", "--output", "/dev/null", "FILE"});
}

void BM_CliReportPeakMemory1e7(benchmark::State& state)
{
    judging_peak(state, {"report", "gr4j", "--step", "1", "--params", "350,0,90,30", "-o", "/dev/null", "FILE"});
}

constexpr int kEtpValues = 1000000;
// Must list the same twelve values as temps in BM_EtpRoutineTraceOff, or the program and the
// routine would compute different series.
const char* const kTemps = "1,2,6,9,14,17,20,19,15,10,5,2";

// 1e6 hourly values from start to output, computed in blocks of 65536
// values and formatted on several threads: from 2001 the series crosses
// ETP's day number of 29 February 2100, from 1950 it does not.
void cli_etp(benchmark::State& state, const char* start, const std::string& out)
{
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "etp", "--values", std::to_string(kEtpValues), "--step", "1", "--start",
                     start, "--lat", "0.8", "--temps", kTemps, "--output", out});
    // /dev/null must not reach remove: with enough rights that would delete the device node
    // itself.
    if (out != "/dev/null")
        std::remove(out.c_str());
    per_row(state, kEtpValues);
}

// 1e6 hours are 41,667 days, about 114 years: from 2001 the series ends in 2115, past February
// 2100.
void BM_CliEtp(benchmark::State& state) { cli_etp(state, "2001-01-01", scratch("pe.csv")); }
// The same 114 years from 1950 end in 2064, well before 2100.
void BM_CliEtpInRuns(benchmark::State& state) { cli_etp(state, "1950-01-01", scratch("pe.csv")); }
// The same without a file system: the cost of the text alone.
void BM_CliEtpInRunsToDevNull(benchmark::State& state) { cli_etp(state, "1950-01-01", "/dev/null"); }

// Denominator of all three etp ratios. Its series starts in 2001, also for the ratios whose
// program run starts in 1950.
void BM_EtpRoutineTraceOff(benchmark::State& state)
{
    // 200101010000 is the date 2001-01-01 00:00 as year, month, day, hour and minute digits,
    // matching the --start of BM_CliEtp.
    const double step = 1.0, lat = 0.8, start = 200101010000.0;
    const double temps[12] = {1, 2, 6, 9, 14, 17, 20, 19, 15, 10, 5, 2};
    std::vector<double> pe(kEtpValues);
    // Turned off outside the loop so that the timing is of the computation without trace output.
    // The setting outlasts this function, hence the call after the loop that selects printing
    // again.
    orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
    for (auto _ : state) {
        c_ETP(kEtpValues, &step, &lat, temps, &start, pe.data());
        benchmark::DoNotOptimize(pe.data());
    }
    orvalis_set_trace(ORVALIS_TRACE_PRINT, nullptr, nullptr);
    per_row(state, kEtpValues);
}

constexpr int kCodes = 1000000;

const std::string& day_numbers_file()
{
    // The lambda runs once, on the first call, and later calls return the same path. Seventeen
    // significant digits let each double survive the trip through text, so the program reads
    // exactly the values that convdate_routine computes with the same formula.
    static const std::string file = [] {
        const std::string f = scratch("days.csv");
        std::FILE* out = std::fopen(f.c_str(), "w");
        for (int i = 0; i < kCodes; ++i)
            std::fprintf(out, "%.17g\n", 1.0 + i * 0.0417);
        std::fclose(out);
        return f;
    }();
    return file;
}

// Mode 1 and the row count match convdate_routine, whose trace-off run is the denominator of the
// ratio.
void BM_CliConvdate(benchmark::State& state)
{
    const std::string out = scratch("codes.csv");
    for (auto _ : state)
        run_program({ORVALIS_CLI_PROGRAM, "convdate", "--mode", "1", "--output", out, day_numbers_file()});
    std::remove(out.c_str());
    per_row(state, kCodes);
}

// Times CONVDATE on day numbers from 1 to about 41,701, in steps of just over an hour. Only
// ORVALIS_TRACE_RECEIVER installs a receiver; any other value of trace runs with the trace off.
void convdate_routine(benchmark::State& state, int trace)
{
    std::vector<double> days(kCodes), codes(kCodes);
    for (int i = 0; i < kCodes; ++i)
        days[i] = 1.0 + i * 0.0417;
    const int mode = 1;
    if (trace == ORVALIS_TRACE_RECEIVER)
        orvalis_set_trace(ORVALIS_TRACE_RECEIVER, [](const char* text, void*) { benchmark::DoNotOptimize(text); },
                          nullptr);
    else
        orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
    for (auto _ : state) {
        c_CONVDATE(kCodes, &mode, days.data(), codes.data());
        benchmark::DoNotOptimize(codes.data());
    }
    orvalis_set_trace(ORVALIS_TRACE_PRINT, nullptr, nullptr);
    per_row(state, kCodes);
}

void BM_ConvdateRoutineTraceOff(benchmark::State& state) { convdate_routine(state, ORVALIS_TRACE_OFF); }
void BM_ConvdateRoutineTraceLines(benchmark::State& state) { convdate_routine(state, ORVALIS_TRACE_RECEIVER); }

// ---- The series subcommands on 1e6 rows ----------------------------------------

constexpr int kSeriesRows = 1000000;

// 1e6 consecutive days from 0001-01-01 of showers and missing values
// (negative), written as 'date,value', and a matrix of three columns with
// a missing-value code, written as CSV.
struct SeriesFiles {
    // Row t of column c is at t + c * kSeriesRows, the layout that BM_AvrgRoutine hands to c_AVRG.
    std::vector<double> x, matrix; // matrix column-major
    // Paths of the dated series, of the three-column matrix and of the generator's table.
    std::string daily, rows, table;
};

// Builds the series, the matrix and the table together on the first call. The table depends on x
// being complete, so it is estimated last.
const SeriesFiles& series_files()
{
    static const SeriesFiles files = [] {
        SeriesFiles s;
        s.daily = scratch("daily.csv");
        s.rows = scratch("matrix.csv");
        s.table = scratch("table.csv");
        synthetic_forcing::Uniforms numbers(99u);
        std::FILE* daily = std::fopen(s.daily.c_str(), "w");
        std::FILE* rows = std::fopen(s.rows.c_str(), "w");
        static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int year = 1, month = 0, day = 0;
        s.matrix.resize(3 * static_cast<std::size_t>(kSeriesRows));
        for (int t = 0; t < kSeriesRows; ++t) {
            const double u = numbers.next();
            // Two days in a hundred are missing, 58 are dry and 40 are wet. A wet day takes a
            // second draw for a depth up to 39.999, which %g writes without loss.
            const double x = u < 0.02 ? -1.0 : u < 0.6 ? 0.0 : std::floor(numbers.next() * 40000.0) / 1000.0;
            s.x.push_back(x);
            std::fprintf(daily, "%04d-%02d-%02d,%g\n", year, month + 1, day + 1, x);
            // The second column carries the missing code on rows 0, 7, 14 and so on, and the
            // rainfall elsewhere. The third mirrors the first, so the columns differ while one
            // draw serves both.
            const double a = std::floor(numbers.next() * 1000.0) / 100.0, b = t % 7 == 0 ? -999.0 : x;
            s.matrix[t] = a;
            s.matrix[t + kSeriesRows] = b;
            s.matrix[t + 2 * static_cast<std::size_t>(kSeriesRows)] = -a;
            std::fprintf(rows, "%g,%g,%g\n", a, b, -a);
            const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
            // The same calendar step as in write_hourly, taken once per row. A million days are
            // about 2738 years, so starting from year 1 the year still fits four digits.
            if (++day == kMonth[month] + (month == 1 && leap ? 1 : 0)) {
                day = 0;
                if (++month == 12) {
                    month = 0;
                    ++year;
                }
            }
        }
        std::fclose(daily);
        std::fclose(rows);
        // The rain generator's table estimated from the series.
        double table[56];
        // Year 1, January 1, 00:00 as a date code, the first date written to the daily file. The
        // leading zeros of the year vanish in a number.
        const double start = 101010000.0;
        c_GENEPAR(kSeriesRows, &start, s.x.data(), table);
        std::FILE* out = std::fopen(s.table.c_str(), "w");
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 8; ++c)
                std::fprintf(out, "%.17g%c", table[r + 7 * c], c == 7 ? '\n' : ',');
        std::fclose(out);
        return s;
    }();
    return files;
}

// Common body of the series commands: completes the argument list, then times whole runs. The
// input files are made before the loop, outside the timing.
void cli_series(benchmark::State& state, std::vector<std::string> args, bool daily_input = true)
{
    const SeriesFiles& s = series_files();
    const std::string out = scratch("series-out.csv");
    // Only fills slot 0, which run_program replaces with the real path. Without it the subcommand
    // would be overwritten.
    args.insert(args.begin(), "orvalis");
    args.push_back("--output");
    args.push_back(out);
    // The daily file goes last, as the input. avrg names its own matrix file and genepluie has no
    // input series, so both pass false.
    if (daily_input)
        args.push_back(s.daily);
    for (auto _ : state)
        run_program(args);
    std::remove(out.c_str());
    per_row(state, kSeriesRows);
}

void BM_CliCorrige(benchmark::State& state) { cli_series(state, {"corrige", "--mode", "2"}); }
// Reads the matrix instead of the daily series. The code -999 is the one stored in its second
// column and passed by BM_AvrgRoutine.
void BM_CliAvrg(benchmark::State& state)
{
    cli_series(state, {"avrg", "--code", "-999", series_files().rows}, false);
}
// Mode 22, lag 3.5 and store 10 reappear in BM_PropagRoutine as mode and params.
void BM_CliPropag(benchmark::State& state) { cli_series(state, {"propag", "--mode", "22", "--lag", "3.5", "--store", "10"}); }
void BM_CliAreg(benchmark::State& state) { cli_series(state, {"areg", "--coefs", "0.5,0.3,0.1", "--leads", "3"}); }
void BM_CliGenepar(benchmark::State& state) { cli_series(state, {"genepar"}); }
// Uses the table estimated from the daily series. The program is given only a seed, whereas
// BM_GenepluieRoutine hands its routine numbers drawn beforehand.
void BM_CliGenepluie(benchmark::State& state)
{
    cli_series(state,
               {"genepluie", "--table", series_files().table, "--start", "1901-01-01", "--days",
                std::to_string(kSeriesRows), "--seed", "7"},
               false);
}

// Works on the values in memory that the daily file was written from, in the mode that
// BM_CliCorrige gives, into a vector allocated before timing.
void BM_CorrigeRoutine(benchmark::State& state)
{
    const SeriesFiles& s = series_files();
    std::vector<double> y(kSeriesRows);
    const double mode = 2.0;
    for (auto _ : state) {
        c_CORRIGE(kSeriesRows, s.x.data(), &mode, y.data());
        benchmark::DoNotOptimize(y.data());
    }
    per_row(state, kSeriesRows);
}

void BM_AvrgRoutine(benchmark::State& state)
{
    const SeriesFiles& s = series_files();
    std::vector<double> mean(kSeriesRows), rms(kSeriesRows);
    const double code = -999.0;
    for (auto _ : state) {
        c_AVRG(kSeriesRows, 3, &code, s.matrix.data(), mean.data(), rms.data());
        benchmark::DoNotOptimize(rms.data());
    }
    per_row(state, kSeriesRows);
}

// Writes both results, outflow and level, into vectors reused by each iteration.
void BM_PropagRoutine(benchmark::State& state)
{
    const SeriesFiles& s = series_files();
    std::vector<double> outflow(kSeriesRows), level(kSeriesRows);
    const double mode = 22.0, params[2] = {3.5, 10.0};
    for (auto _ : state) {
        c_PROPAG(kSeriesRows, &mode, params, s.x.data(), outflow.data(), level.data());
        benchmark::DoNotOptimize(level.data());
    }
    per_row(state, kSeriesRows);
}

void BM_AregRoutine(benchmark::State& state)
{
    const SeriesFiles& s = series_files();
    // Room for four doubles per row with three leads, so look at this size again before raising
    // leads.
    std::vector<double> table(4 * static_cast<std::size_t>(kSeriesRows));
    const double coefs[3] = {0.5, 0.3, 0.1}, leads = 3.0;
    for (auto _ : state) {
        c_AREG(kSeriesRows, coefs, &leads, s.x.data(), table.data());
        benchmark::DoNotOptimize(table.data());
    }
    per_row(state, kSeriesRows);
}

// Repeats the estimate that series_files made for the table file, from the same series and start
// date.
void BM_GeneparRoutine(benchmark::State& state)
{
    const SeriesFiles& s = series_files();
    double table[56];
    const double start = 101010000.0;
    for (auto _ : state) {
        c_GENEPAR(kSeriesRows, &start, s.x.data(), table);
        benchmark::DoNotOptimize(table);
    }
    per_row(state, kSeriesRows);
}

void BM_GenepluieRoutine(benchmark::State& state)
{
    const SeriesFiles& s = series_files();
    double table[56];
    const double start = 101010000.0, first = 0.0;
    // The same call that filled the table file, so the routine and the program generate from the
    // same table. It is outside the loop and not timed.
    c_GENEPAR(kSeriesRows, &start, s.x.data(), table);
    std::vector<double> U(2 * static_cast<std::size_t>(kSeriesRows)), rain(kSeriesRows);
    synthetic_forcing::Uniforms numbers(7u);
    for (double& u : U)
        u = (numbers.next_bits() + 0.5) / 4294967296.0;
    // 1901-01-01 00:00, the --start of BM_CliGenepluie. It is separate from start above, which
    // dates the series behind the table.
    const double day = 190101010000.0;
    for (auto _ : state) {
        c_GENEPLUIE(kSeriesRows, &day, U.data(), table, &first, rain.data());
        benchmark::DoNotOptimize(rain.data());
    }
    per_row(state, kSeriesRows);
}

// Peak resident memory of avrg and areg on 1e6 rows, in MiB.
void cli_series_memory(benchmark::State& state, std::vector<std::string> args)
{
    const std::string out = scratch("series-memory.csv");
    args.insert(args.begin(), "orvalis");
    args.push_back("--output");
    args.push_back(out);
    long kib = 0;
    for (auto _ : state)
        kib = peak_kib(args);
    std::remove(out.c_str());
    state.counters["peak_MiB"] = static_cast<double>(kib) / 1024.0;
}

void BM_CliAvrgPeakMemory1e6(benchmark::State& state)
{
    cli_series_memory(state, {"avrg", "--code", "-999", series_files().rows});
}
void BM_CliAregPeakMemory1e6(benchmark::State& state)
{
    cli_series_memory(state, {"areg", "--coefs", "0.5,0.3,0.1", "--leads", "3", series_files().daily});
}

// Real time is needed because the work happens in a child, whose processor time is not charged to
// this process. At least two seconds of runs even out the cost of starting processes.
BENCHMARK(BM_CliGr4jFileToFile)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gr4jRoutineAlone)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliGr2mFileToFile)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gr2mRoutineAlone)->UseRealTime()->Unit(benchmark::kMillisecond);
// One iteration is enough for a peak, and more would only repeat a run over 1e7 rows. The time
// reported beside it is not the result.
BENCHMARK(BM_CliGr4jPeakMemory1e7)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CliEvaluate)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EvaluateRoutinesAlone)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReport)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CliCalibrate)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CalibrateRoutineAlone)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliEvaluatePeakMemory1e7)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CliCalibratePeakMemory1e7)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CliReportPeakMemory1e7)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CliEtp)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CliEtpInRuns)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CliEtpInRunsToDevNull)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EtpRoutineTraceOff)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliConvdate)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvdateRoutineTraceOff)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvdateRoutineTraceLines)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCorrige)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CorrigeRoutine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliAvrg)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AvrgRoutine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliPropag)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PropagRoutine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliAreg)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AregRoutine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliGenepar)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GeneparRoutine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliGenepluie)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GenepluieRoutine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliAvrgPeakMemory1e6)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CliAregPeakMemory1e6)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The first name is the numerator and the second the denominator. Both are strings, so renaming a
// benchmark means changing them here as well.
ORVALIS_BENCH_RATIO(cli_gr4j, "orvalis gr4j 1e6 hourly rows file to file / GR4J alone", "BM_CliGr4jFileToFile",
                    "BM_Gr4jRoutineAlone");
ORVALIS_BENCH_RATIO(cli_gr2m, "orvalis gr2m 1e6 rows file to file / GR2M alone", "BM_CliGr2mFileToFile",
                    "BM_Gr2mRoutineAlone");
ORVALIS_BENCH_RATIO(cli_evaluate, "orvalis evaluate 1e6 hourly rows / GR4J and the criteria alone", "BM_CliEvaluate",
                    "BM_EvaluateRoutinesAlone");
// The only ratio here with a program run on both sides, so start-up and parsing are in the
// numerator and the denominator alike.
ORVALIS_BENCH_RATIO(cli_report, "orvalis report 1e6 hourly rows / orvalis evaluate on the same file", "BM_CliReport",
                    "BM_CliEvaluate");
ORVALIS_BENCH_RATIO(cli_calibrate, "orvalis calibrate 1e6 hourly rows, 10 runs / the calibration routine alone",
                    "BM_CliCalibrate", "BM_CalibrateRoutineAlone");
ORVALIS_BENCH_RATIO(cli_etp, "orvalis etp 1e6 values across 2100-02-29 / ETP alone, trace off", "BM_CliEtp",
                    "BM_EtpRoutineTraceOff");
ORVALIS_BENCH_RATIO(cli_etp_runs, "orvalis etp 1e6 values from 1950 / ETP alone, trace off", "BM_CliEtpInRuns",
                    "BM_EtpRoutineTraceOff");
ORVALIS_BENCH_RATIO(cli_etp_null, "orvalis etp 1e6 values from 1950 to /dev/null / ETP alone", "BM_CliEtpInRunsToDevNull",
                    "BM_EtpRoutineTraceOff");
ORVALIS_BENCH_RATIO(cli_convdate, "orvalis convdate 1e6 values / CONVDATE alone, trace off", "BM_CliConvdate",
                    "BM_ConvdateRoutineTraceOff");
ORVALIS_BENCH_RATIO(cli_corrige, "orvalis corrige 1e6 daily rows / CORRIGE alone", "BM_CliCorrige", "BM_CorrigeRoutine");
ORVALIS_BENCH_RATIO(cli_avrg, "orvalis avrg 1e6 rows of 3 / AVRG alone", "BM_CliAvrg", "BM_AvrgRoutine");
ORVALIS_BENCH_RATIO(cli_propag, "orvalis propag 1e6 daily rows / PROPAG alone", "BM_CliPropag", "BM_PropagRoutine");
ORVALIS_BENCH_RATIO(cli_areg, "orvalis areg 1e6 daily rows, 3 leads / AREG alone", "BM_CliAreg", "BM_AregRoutine");
ORVALIS_BENCH_RATIO(cli_genepar, "orvalis genepar 1e6 daily rows / GENEPAR alone", "BM_CliGenepar", "BM_GeneparRoutine");
ORVALIS_BENCH_RATIO(cli_genepluie, "orvalis genepluie 1e6 days / GENEPLUIE alone", "BM_CliGenepluie",
                    "BM_GenepluieRoutine");
// Compares two runs of the same routine, so the excess over 1 is the cost of making the lines and
// handing them over.
ORVALIS_BENCH_RATIO(trace_lines, "CONVDATE with trace lines to a receiver / trace off",
                    "BM_ConvdateRoutineTraceLines", "BM_ConvdateRoutineTraceOff");

} // namespace
