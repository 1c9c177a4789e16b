// The command line's reading of GR4J and GR2M state files from any text. An
// Error naming the file (and the line, for text that is not JSON of
// bounded depth with distinct keys and numbers within the doubles) is the
// only way to refuse; a state read has the model's length, finite entries
// and a whole missing count from 0 to 5, and written as the program writes
// a state file it reads back to the same bits.
#include "fuzz/fuzz_support.h"
#include "io/error.h"
#include "io/state_file.h"
#include "orvalis.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

using orvalis::io::Error;
using orvalis::io::InputText;

const std::string kSource = "state.json";

std::uint64_t line_count(const std::string& text)
{
    std::uint64_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// "state.json: ..." or "state.json:LINE: ..." with LINE a line of the text.
void refusal_names_the_file(const Error& e, const std::string& text)
{
    const std::string message = e.what();
    FUZZ_CHECK(e.kind == orvalis::io::Error::bad_input);
    FUZZ_CHECK(message.rfind(kSource + ":", 0) == 0);
    FUZZ_CHECK(message.find('\n') == std::string::npos);
    const std::size_t after = kSource.size() + 1;
    if (message.compare(after, 1, " ") == 0) return;
    std::size_t end = after;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
    FUZZ_CHECK(end > after && end < message.size() && message[end] == ':');
    const std::uint64_t line = std::stoull(message.substr(after, end - after));
    FUZZ_CHECK(line >= 1 && line <= line_count(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First byte: the model; the rest is the file's text.
    if (size == 0) return 0;
    const orvalis::Model& model = orvalis::kModels[data[0] % std::size(orvalis::kModels)];
    const InputText input{kSource, std::string(reinterpret_cast<const char*>(data) + 1, size - 1)};
    std::vector<double> state;
    try {
        state = orvalis::io::read_state(input, model);
    } catch (const Error& e) {
        refusal_names_the_file(e, input.text);
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    FUZZ_CHECK(state.size() == length);
    for (double v : state) FUZZ_CHECK(std::isfinite(v));

    // Written as the program writes it, the state reads back to the same bits.
    try {
        const std::vector<double> again =
            orvalis::io::read_state(InputText{kSource, orvalis::io::state_text(model, state)}, model);
        FUZZ_CHECK(again.size() == length);
        FUZZ_CHECK(fuzz::same_bits(again.data(), state.data(), static_cast<long>(length)));
    } catch (const Error& e) {
        fuzz::fail(e.what(), __FILE__, __LINE__);
    }
    return 0;
}
