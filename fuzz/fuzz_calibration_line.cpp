// The command line's reading of JSON lines (the output of 'orvalis
// calibrate' and 'orvalis evaluate' that 'orvalis report --calibration'
// reads) from any text. An Error naming the file and a line of the text is
// the only way to refuse; the values read are on increasing lines, nest at
// most kJsonDepthLimit deep, hold finite numbers only, and written as one
// line of JSON read back to equal values.
#include "fuzz/fuzz_support.h"
#include "io/error.h"
#include "io/json_input.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvalis::io::Error;
using orvalis::io::InputText;
using orvalis::io::Json;

const std::string kSource = "runs.jsonl";
const std::string kExpected = "a line of 'orvalis calibrate' or 'orvalis evaluate' output";

std::uint64_t line_count(const std::string& text)
{
    std::uint64_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// "runs.jsonl:LINE: ..." with LINE a line of the text.
void refusal_names_the_line(const Error& e, const std::string& text)
{
    const std::string message = e.what();
    FUZZ_CHECK(e.kind == orvalis::io::Error::bad_input);
    FUZZ_CHECK(message.rfind(kSource + ":", 0) == 0);
    FUZZ_CHECK(message.find('\n') == std::string::npos);
    const std::size_t after = kSource.size() + 1;
    std::size_t end = after;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
    FUZZ_CHECK(end > after && end < message.size() && message[end] == ':');
    const std::uint64_t line = std::stoull(message.substr(after, end - after));
    FUZZ_CHECK(line >= 1 && line <= line_count(text));
}

// The depth of a value's nesting, walked without recursion; every number
// on the way must be finite.
int depth_of(const Json& value)
{
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> open = {{&value, 0}};
    while (!open.empty()) {
        const auto [v, depth] = open.back();
        open.pop_back();
        if (v->is_number_float()) FUZZ_CHECK(std::isfinite(v->get<double>()));
        if (!v->is_structured()) continue;
        deepest = depth + 1 > deepest ? depth + 1 : deepest;
        for (const Json& child : *v) open.push_back({&child, depth + 1});
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputText input{kSource, std::string(reinterpret_cast<const char*>(data), size)};
    std::vector<orvalis::io::JsonLine> lines;
    try {
        lines = orvalis::io::read_json_lines(input, kExpected);
    } catch (const Error& e) {
        refusal_names_the_line(e, input.text);
        return 0;
    }
    std::uint64_t previous = 0;
    for (const orvalis::io::JsonLine& l : lines) {
        FUZZ_CHECK(l.line > previous && l.line <= line_count(input.text));
        previous = l.line;
        FUZZ_CHECK(depth_of(l.value) <= orvalis::io::kJsonDepthLimit);
        // One line of JSON as the program writes it reads back equal.
        const std::string text = l.value.dump();
        try {
            FUZZ_CHECK(orvalis::io::read_json(text, kSource, 1, kExpected) == l.value);
        } catch (const Error& e) {
            fuzz::fail(e.what(), __FILE__, __LINE__);
        }
    }
    return 0;
}
