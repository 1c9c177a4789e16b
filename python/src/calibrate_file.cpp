// The calibration of one file from the steps 'orvalis calibrate' takes
// (cli/calibration_file.h): the options checked, the series read, the window
// chosen, one calibration, the JSON line, under the name given.
#include "python/src/calibrate_file.h"

#include "catalog/catalog.h"
#include "cli/calibration_file.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "orvalis.h"

#include <vector>

namespace orvalis::cli {

// The one routine of the command line's simulation subcommands that the
// PE sources call: the description of a function this build provides.
const FunctionDescription& required_function(const char* name)
{
    const FunctionDescription* f = function_by_name(name);
    if (!f)
        throw Failure(std::string("this build provides no function ") + name, kExitOutputFailed);
    return *f;
}

} // namespace orvalis::cli

namespace orvalis::python {

namespace {

using cli::Failure;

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
    {"--step", "step"},   {"--max-runs", "max_runs"},
};

// A refusal of an option ("--fill: ...", "--step 5: ...") naming the
// argument instead ("fill: ...", "step 5: ...").
std::string argument_named(const std::string& message)
{
    for (const OptionName& n : kOptionNames) {
        const std::string option = n.option;
        if (message.compare(0, option.size(), option) == 0 && message.size() > option.size()
            && (message[option.size()] == ':' || message[option.size()] == ' '))
            return n.argument + message.substr(option.size());
    }
    return message;
}

cli::CalibrationSettings read_settings(const std::string& path, const FileCalibration& o)
{
    const cli::CalibrationSettings s = cli::read_calibration_settings(o);
    if (o.max_runs < 0)
        throw Failure("--max-runs: a positive number of model runs expected");
    if (path.empty() || path == "-")
        throw Failure("FILE: a file expected, not standard input");
    return s;
}

std::string calibrate_read(const std::string& path, const std::string& name, const FileCalibration& o,
                           OptionNames names)
{
    cli::CalibrationSettings s;
    try {
        s = read_settings(path, o);
    } catch (const Failure& e) {
        if (names == OptionNames::command_line)
            throw;
        throw Failure(argument_named(e.what()), e.status);
    }

    const cli::FileProblem f = cli::read_problem(path, cli::PeOptions{}, s);
    // One problem through the batch routine, as the command line calls it.
    const orvalis_calibration pb = cli::problem_of(f, s);
    orvalis_calibration_result r{};
    const int status = orvalis_calibrate_many(1, &pb, &r, 1);
    if (status != ORVALIS_OK)
        throw Failure(std::string("calibration: ") + orvalis_status_message(status));
    cli::Json j = cli::result_json(f, s, r);
    j["file"] = name;
    return cli::json_line(j);
}

} // namespace

std::string calibrate_file(const std::string& path, const std::string& name, const FileCalibration& options,
                           OptionNames names)
{
    try {
        return calibrate_read(path, name, options, names);
    } catch (const Failure& e) {
        throw Failure(renamed(e.what(), path, name), e.status);
    }
}

} // namespace orvalis::python
