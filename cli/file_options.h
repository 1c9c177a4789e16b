// Options naming files, registered by their role: the files a subcommand
// reads and the files it writes. One check, made once the command line is
// parsed and before the subcommand reads or writes anything, refuses an
// output that would replace one of the run's inputs or another of its
// outputs (refuse_overwriting), whatever the subcommand.
#ifndef ORVALIS_CLI_FILE_OPTIONS_H
#define ORVALIS_CLI_FILE_OPTIONS_H

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace orvalis::cli {

// An option (or the positional FILE) naming a file the subcommand reads.
CLI::Option* add_input_file(CLI::App* sub, const std::string& name, std::string& file, const std::string& help);
// The same for several files.
CLI::Option* add_input_files(CLI::App* sub, const std::string& name, std::vector<std::string>& files,
                             const std::string& help);
// An option naming a file the subcommand writes; "-" writes standard output
// unless may_write_stdout is false (the subcommand then refuses "-" itself).
// "--output" not given writes standard output too. Two outputs of one run
// that would both write standard output are refused.
CLI::Option* add_output_file(CLI::App* sub, const std::string& name, std::string& file, const std::string& help,
                             bool may_write_stdout = true);

// Makes app check the files of the subcommand given, after parsing and
// before the subcommand runs: Failure (exit status 2) for an output that is
// an input or another output, or a second output on standard output.
void check_files_once_parsed(CLI::App& app);

} // namespace orvalis::cli

#endif
