// JSON read by the command line (state files, the lines of calibration and
// evaluation outputs): one reading for every reader, which refuses what
// the program never writes before any of it is used. Nesting is bounded
// while parsing, so no input can exhaust the stack of the functions that
// walk a value; a key given twice in one object is refused rather than
// left to whichever value the parser keeps.
#ifndef ORVALIS_IO_JSON_INPUT_H
#define ORVALIS_IO_JSON_INPUT_H

#include "io/series_io.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::io {

// Members keep the order they are written in.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects a JSON input may have. What
// the program writes nests two or three deep.
constexpr int kJsonDepthLimit = 100;

// The JSON value of text, line first_line of source onward. what names the
// expected content in the message of a text that is not JSON ("a JSON state
// file"). Throws Error "SOURCE:LINE: ..." (bad input), LINE the line
// of source where the reading stopped, when the text
//   - is not one JSON value: "not WHAT (the parser's reason)";
//   - holds a number beyond the range of doubles: "number '1e999' beyond
//     the range of doubles" (one below it reads as 0 or the nearest
//     subnormal, as read_number reads it);
//   - nests arrays and objects more than kJsonDepthLimit deep;
//   - gives a key twice in one object.
Json read_json(std::string_view text, const std::string& source, std::uint64_t first_line, const std::string& what);

// A value of a JSON Lines text and the line it is on.
struct JsonLine {
    Json value;
    std::uint64_t line;
};

// One value per non-blank line of input (blanks, tabs and a '\r' around it
// allowed), each read by read_json with its line number.
std::vector<JsonLine> read_json_lines(const InputText& input, const std::string& what);

} // namespace orvalis::io

#endif
