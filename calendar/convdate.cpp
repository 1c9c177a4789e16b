// Conversion between date codes YYYYMMDDhhmm and day numbers with the time
// of day as a fraction, each element followed by a trace line (on standard
// output unless the trace switch says otherwise).
#include "internal/date_code.h"
#include "orvalis.h"
#include "trace/trace_lines.h"

#include <cmath>

namespace {

constexpr double kMissing = -999.0;

// Truncation toward zero of a double into an int; false when the value is
// not a number or its whole part lies outside the int range.
bool whole_part(double v, int* out)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    *out = static_cast<int>(v);
    return true;
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double remday = 0.0;
};

// Fields of a date code: each is the whole part of a difference of exact
// double products. False when the code is not finite or a field does not
// fit an int (such a code is no date).
bool decode_fields(double x, Fields& f)
{
    const double year = std::trunc(x * 1e-8);
    const double month = std::trunc(x * 1e-6 - year * 100.0);
    const double day = std::trunc(x * 1e-4 - year * 10000.0 - month * 100.0);
    const double hour = std::trunc(x * 0.01 - year * 1000000.0 - month * 10000.0 - day * 100.0);
    const double minute = std::trunc(x - year * 100000000.0 - month * 1000000.0 - day * 10000.0 - hour * 100.0);
    return whole_part(year, &f.year) && whole_part(month, &f.month) && whole_part(day, &f.day) &&
           whole_part(hour, &f.hour) && whole_part(minute, &f.minute);
}

double code_to_day_number(double x, Fields& f)
{
    if (!decode_fields(x, f)) return kMissing;
    const double d = DATE2DOUBLE(f.year, f.month, f.day);
    if (d == kMissing) return kMissing;
    return (f.minute * 0.0006944444444444444 + f.hour * 0.041666666666666664) + d;
}

double day_number_to_code(double x, Fields& f)
{
    if (!std::isfinite(x)) return kMissing;
    const double hours = (x - std::floor(x)) * 24.0;
    f.hour = ROUND(hours);
    whole_part((hours - f.hour) * 60.0, &f.minute);

    f.remday = std::fmod(x, 1461.0);
    const double cycles = -std::trunc((x - f.remday) * -0.0006844626967830253);
    double year = 1900.0 + 4.0 * cycles;
    const double in_cycle = std::floor(f.remday);
    if (in_cycle > 366.0) year += 1.0 + -std::trunc((in_cycle - 366.0) * -0.0027397260273972603);
    if (in_cycle == 0.0 || in_cycle == 731.0 || in_cycle == 1096.0) year -= 1.0;
    if (year >= 10000000.0 || !whole_part(year, &f.year)) {
        // No month or day is computed for such a year.
        f.year = year >= 10000000.0 && year < 2147483648.0 ? static_cast<int>(year) : 0;
        return kMissing;
    }

    int mon = 1;
    for (int j = 1; j <= 12; ++j) {
        if (DATE2DOUBLE(f.year, j, 1) > x) break;
        mon = j;
    }
    f.month = mon;
    if (!whole_part(std::floor(x) - DATE2DOUBLE(f.year, mon, 1) + 1.0, &f.day)) return kMissing;
    if (DATE2DOUBLE(f.year, mon, f.day) == kMissing) return kMissing;
    return f.day * 10000.0 + mon * 1000000.0 + f.year * 100000000.0 + f.hour * 100.0 + f.minute;
}

} // namespace

bool date_of_day_number(double day_number, CalendarDate* date)
{
    Fields f;
    if (day_number_to_code(day_number, f) == kMissing) return false;
    *date = {f.year, f.month, f.day};
    return true;
}

double day_number_of_code(double code)
{
    Fields f;
    return code_to_day_number(code, f);
}

double code_of_day_number(double day_number)
{
    Fields f;
    return day_number_to_code(day_number, f);
}

bool decode_date_code(double code, CalendarDate* date)
{
    Fields f;
    if (!decode_fields(code, f)) return false;
    *date = {f.year, f.month, f.day};
    return true;
}

bool start_date(double code, CalendarDate* date)
{
    if (!(code > 0.0) || !decode_date_code(code, date)) return false;
    if (date->year < 1 || date->month < 1 || date->month > 12 || date->day < 1) return false;
    // The day exists when stepping from the day before lands on it.
    if (date->day == 1) return true;
    CalendarDate before = {date->year, date->month, date->day - 1};
    DEMAIN(&before.day, &before.month, &before.year);
    return before.day == date->day && before.month == date->month;
}

extern "C" void c_CONVDATE(int count, const int* mode, const double* input, double* output)
{
    for (int i = 0; i < count; ++i) output[i] = kMissing;
    const int m = *mode;
    if (m != 0 && m != 1) return;
    for (int i = 0; i < count; ++i) {
        Fields f;
        output[i] = m == 0 ? code_to_day_number(input[i], f) : day_number_to_code(input[i], f);
        // "i=%3d DATES[i]=%17.6f CONV[i]=%17.3f remday=%17.6f year=%4d mon=%2d mday=%2d hour=%2d min=%2d\n"
        if (trace_wanted()) {
            TraceLine line;
            line.text("i=").integer(i, 3).text(" DATES[i]=").fixed(input[i], 17, 6);
            line.text(" CONV[i]=").fixed(output[i], 17, 3).text(" remday=").fixed(f.remday, 17, 6);
            line.text(" year=").integer(f.year, 4).text(" mon=").integer(f.month, 2).text(" mday=").integer(f.day, 2);
            line.text(" hour=").integer(f.hour, 2).text(" min=").integer(f.minute, 2).text("\n").emit();
        }
    }
}
