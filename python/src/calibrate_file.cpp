// The calibration of one file from the steps 'orvalis calibrate' takes
// (io/calibration_file.h): the options checked, the series read, the window
// chosen, one calibration, the JSON line, under the name given.
#include "python/src/calibrate_file.h"

#include "io/calibration_file.h"
#include "io/error.h"
#include "io/report_run.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <optional>
#include <vector>

namespace orvalis::python {

namespace {

using io::Error;

// Messages name the file as read; they name it as given.
std::string renamed(const std::string& message, const std::string& path, const std::string& name)
{
    if (path != name && message.compare(0, path.size() + 1, path + ":") == 0)
        return name + message.substr(path.size());
    return message;
}

// The command line's names of the options and the arguments of
// orvalis.calibrate_file they stand for.
struct OptionName {
    const char* option;
    const char* argument;
};
const OptionName kOptionNames[] = {
    {"MODEL", "model"},   {"FILE", "path"},         {"--criterion", "criterion"}, {"--transform", "transform"},
    {"--warmup", "warmup"}, {"--period", "period"}, {"--fill", "fill"},           {"--bounds", "bounds"},
    {"--step", "step"},   {"--max-runs", "max_runs"}, {"--layers", "layers"},
    {"--reference-elevation", "reference_elevation"}, {"--precipitation-gradient", "precipitation_gradient"},
    {"--lapse-rate", "lapse_rate"},
};

// A refusal of an option ("--fill: ...", "--step 5: ...", "--layers and
// --reference-elevation: ...") naming the arguments instead ("fill: ...",
// "step 5: ...", "layers and reference_elevation: ...").
std::string argument_named(const std::string& message)
{
    const auto option_at = [&message](std::size_t at) -> const OptionName* {
        for (const OptionName& n : kOptionNames) {
            const std::string option = n.option;
            const std::size_t end = at + option.size();
            if (message.compare(at, option.size(), option) == 0 && end < message.size()
                && (message[end] == ':' || message[end] == ' '))
                return &n;
        }
        return nullptr;
    };
    const OptionName* first = option_at(0);
    if (first == nullptr) return message;
    std::string named = first->argument;
    std::size_t at = std::string(first->option).size();
    // A second option the refusal names with the first.
    static const std::string kAnd = " and ";
    if (message.compare(at, kAnd.size(), kAnd) == 0)
        if (const OptionName* second = option_at(at + kAnd.size())) {
            named += kAnd + second->argument;
            at += kAnd.size() + std::string(second->option).size();
        }
    return named + message.substr(at);
}

io::CalibrationSettings read_settings(const std::string& path, const FileCalibration& o)
{
    const io::CalibrationSettings s = io::read_calibration_settings(o);
    if (o.max_runs < 0)
        throw Error("--max-runs: a positive number of model runs expected");
    if (path.empty() || path == "-")
        throw Error("FILE: a file expected, not standard input");
    return s;
}

std::string calibrate_read(const std::string& path, const std::string& name, const FileCalibration& o,
                           OptionNames names, const std::string& report)
{
    io::CalibrationSettings s;
    try {
        s = read_settings(path, o);
    } catch (const Error& e) {
        if (names == OptionNames::command_line)
            throw;
        throw Error(argument_named(e.what()), e.kind);
    }

    io::FileProblem f = io::read_problem(path, io::PeOptions{}, s);
    // The page is made before the calibration, so that one that cannot be
    // written, or would replace the file, fails before the work.
    std::optional<io::OutputFile> page;
    if (!report.empty()) {
        io::refuse_overwriting({{names == OptionNames::python ? "report" : "--report", report}}, {{"", path}});
        page.emplace(report);
    }
    // One problem through the batch routine, as the command line calls it.
    const orvalis_calibration pb = io::problem_of(f, s);
    orvalis_calibration_result r{};
    const int status = orvalis_calibrate_many(1, &pb, &r, 1);
    if (status != ORVALIS_OK)
        throw Error(std::string("calibration: ") + orvalis_status_message(status));
    io::Json j = io::result_json(f, s, r);
    j["file"] = name;
    if (page) {
        // The page 'orvalis calibrate --report' writes, the file named as given.
        f.series.source = name;
        page->put(io::calibration_page(f, s, r, name));
        page->commit();
    }
    return io::json_line(j);
}

} // namespace

std::string calibrate_file(const std::string& path, const std::string& name, const FileCalibration& options,
                           OptionNames names, const std::string& report)
{
    try {
        return calibrate_read(path, name, options, names, report);
    } catch (const Error& e) {
        throw Error(renamed(e.what(), path, name), e.kind);
    }
}

} // namespace orvalis::python
