// Errors of the reading and writing of series, states and records: one
// message, and whether the input was refused or an output could not be
// written. The surfaces decide what each kind means to their users (the
// command line's exit statuses, Python's ValueError).
#ifndef ORVALIS_IO_ERROR_H
#define ORVALIS_IO_ERROR_H

#include <stdexcept>
#include <string>

namespace orvalis::io {

struct Error : std::runtime_error {
    enum Kind {
        bad_input,     // an input, an option or a value refused: nothing is written
        output_failed, // an output that cannot be written (or an internal refusal)
    };
    Kind kind;
    explicit Error(const std::string& message, Kind error_kind = bad_input)
        : std::runtime_error(message), kind(error_kind) {}
};

} // namespace orvalis::io

#endif
