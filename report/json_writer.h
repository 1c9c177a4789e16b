// The writer of the JSON a report page holds for its charts: keys, values
// and arrays of numbers, commas placed as it goes, every text and number
// written by json_string and json_number (escaped so that no text ends the
// script element holding it; numbers in their shortest exact form, null
// when not finite).
#ifndef ORVALIS_REPORT_JSON_WRITER_H
#define ORVALIS_REPORT_JSON_WRITER_H

#include "report/report_page.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvalis::report {

class JsonWriter {
public:
    std::string text;
    void key(std::string_view name)
    {
        comma();
        text += json_string(name);
        text += ':';
        fresh_ = true;
    }
    void open(char c)
    {
        comma();
        text += c;
        fresh_ = true;
    }
    void close(char c)
    {
        text += c;
        fresh_ = false;
    }
    void number(double v)
    {
        comma();
        text += json_number(v);
    }
    void string(std::string_view s)
    {
        comma();
        text += json_string(s);
    }
    void boolean(bool v)
    {
        comma();
        text += v ? "true" : "false";
    }
    void null()
    {
        comma();
        text += "null";
    }
    template <typename Get> void numbers(std::string_view name, std::size_t count, Get get)
    {
        key(name);
        open('[');
        for (std::size_t i = 0; i < count; ++i)
            number(get(i));
        close(']');
    }

private:
    void comma()
    {
        if (!fresh_)
            text += ',';
        fresh_ = false;
    }
    bool fresh_ = true;
};

} // namespace orvalis::report

#endif
