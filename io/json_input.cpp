/*
 * Parses JSON with nlohmann's parser and a callback that refuses deep nesting and repeated keys
 * while the parse is still under way. The parser is fed through TrackedChars, which notes in a
 * local of read_json the last character read; a refusal, whether raised in the callback or
 * translated from a library exception, counts the newlines before that character to name its line.
 * read_json_lines hands each non-blank line to read_json with its own line number, so a multi-line
 * text and a line of JSON Lines share one set of rules.
 */
#include "io/json_input.h"

#include "io/error.h"
#include "io/text_io.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>

namespace orvalis::io {

namespace {

// The characters of a text as the parser reads them, each read noting its
// place, so that a refusal can name the line the parser had reached.
class TrackedChars {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedChars(const char* at, const char** last_read) : at_(at), last_read_(last_read) {}
    // Reading, not stepping forward, marks the place. Copies of the iterator hold the same
    // last_read_ pointer, so the place is known to read_json whichever copy the parser reads
    // through.
    reference operator*() const
    {
        *last_read_ = at_;
        return *at_;
    }
    TrackedChars& operator++()
    {
        ++at_;
        return *this;
    }
    TrackedChars operator++(int)
    {
        TrackedChars before = *this;
        ++at_;
        return before;
    }
    bool operator==(const TrackedChars& other) const { return at_ == other.at_; }
    bool operator!=(const TrackedChars& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char** last_read_;
};

// The parser's reason without its exception name and position, cut to a
// length that suits one line.
std::string reason_of(const std::string& message)
{
    std::size_t from = message.find("column ");
    from = from == std::string::npos ? message.find("] ") : message.find(": ", from);
    std::string reason = from == std::string::npos ? message : message.substr(from + 2);
    constexpr std::size_t kShown = 160;
    if (reason.size() > kShown)
        reason = reason.substr(0, kShown) + "...";
    return reason;
}

// The number quoted in the parser's message "number overflow parsing 'N'".
std::string overflowing_number(const std::string& message)
{
    const std::size_t open = message.find('\'');
    const std::size_t close = message.rfind('\'');
    // With a single quote mark, find and rfind give the same place, so close <= open covers that
    // case too.
    if (open == std::string::npos || close <= open)
        return "'?'";
    return quote_field(std::string_view(message).substr(open + 1, close - open - 1));
}

} // namespace

Json read_json(std::string_view text, const std::string& source, std::uint64_t first_line, const std::string& what)
{
    const char* last_read = nullptr;
    const auto where = [&] {
        // With nothing read, the count is over an empty range and first_line itself is named. A
        // newline at stop is not counted: stopping on the newline that ends the second line, with
        // first_line 1, gives 1 + 1 = 2.
        const char* stop = last_read ? last_read : text.data();
        const std::uint64_t line =
            first_line + static_cast<std::uint64_t>(std::count(text.data(), stop, '\n'));
        return source + ":" + std::to_string(line) + ": ";
    };

    // One set of keys per array or object open around the parser's place
    // (an array's stays empty): their count is the depth.
    std::vector<std::set<std::string>> open;
    const Json::parser_callback_t check = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            // Tested before the push: the 100th opening finds 99 sets and passes, the 101st finds
            // 100 and is refused.
            if (open.size() >= static_cast<std::size_t>(kJsonDepthLimit))
                throw Error(where() + "arrays and objects nested more than " + std::to_string(kJsonDepthLimit)
                              + " deep");
            open.emplace_back();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            open.pop_back();
            break;
        case Json::parse_event_t::key: {
            const std::string& key = parsed.get_ref<const std::string&>();
            // The innermost set belongs to the object being read, so the same key may appear again
            // in a nested or sibling object.
            if (!open.back().insert(key).second)
                throw Error(where() + "key " + quote_field(key) + " given twice in one object");
            break;
        }
        case Json::parse_event_t::value:
            break;
        }
        return true;
    };

    try {
        return Json::parse(TrackedChars(text.data(), &last_read), TrackedChars(text.data() + text.size(), &last_read),
                           check);
    } catch (const Json::out_of_range& e) {
        // out_of_range derives from Json::exception, so its handler must stand before the general
        // one. Id 406 is the library's number overflow.
        if (e.id == 406)
            throw Error(where() + "number " + overflowing_number(e.what()) + " beyond the range of doubles");
        throw Error(where() + "not " + what + " (" + reason_of(e.what()) + ")");
    } catch (const Json::exception& e) {
        throw Error(where() + "not " + what + " (" + reason_of(e.what()) + ")");
    }
}

std::vector<JsonLine> read_json_lines(const InputText& input, const std::string& what)
{
    std::vector<JsonLine> lines;
    LineReader reader(input.source, input.text);
    std::string_view line;
    while (reader.next(&line)) {
        // Blank lines give no entry, so an entry's index need not match its line; the number is
        // stored with the value.
        if (trim_field(line).empty())
            continue;
        lines.push_back({read_json(line, input.source, reader.line_number(), what), reader.line_number()});
    }
    return lines;
}

} // namespace orvalis::io
