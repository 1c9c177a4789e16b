// Errors of the command line: one message, reported as one line on standard
// error by main, prefixed by the program and subcommand names. The
// subcommands throw the error type of the input/output layer, so that a
// refusal reads the same whether it comes from a reader or from an option
// check; main alone turns its kind into an exit status.
#ifndef ORVALIS_CLI_FAILURE_H
#define ORVALIS_CLI_FAILURE_H

#include "io/error.h"

namespace orvalis::cli {

// Exit statuses: 2 for bad input or options (nothing written to standard
// output), 1 when the output cannot be written.
constexpr int kExitBadInput = 2;
constexpr int kExitOutputFailed = 1;

using Failure = io::Error;

} // namespace orvalis::cli

#endif
