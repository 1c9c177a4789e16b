// Errors of the command line: one message, reported as one line on standard
// error by main, prefixed by the program and subcommand names.
#ifndef ORVALIS_CLI_FAILURE_H
#define ORVALIS_CLI_FAILURE_H

#include <stdexcept>
#include <string>

namespace orvalis::cli {

// Exit statuses: 2 for bad input or options (nothing written to standard
// output), 1 when the output cannot be written.
constexpr int kExitBadInput = 2;
constexpr int kExitOutputFailed = 1;

struct Failure : std::runtime_error {
    int status;
    explicit Failure(const std::string& message, int exit_status = kExitBadInput)
        : std::runtime_error(message), status(exit_status) {}
};

} // namespace orvalis::cli

#endif
