// Date-code decoding shared inside the library, without trace lines.
#ifndef ORVALIS_INTERNAL_DATE_CODE_H
#define ORVALIS_INTERNAL_DATE_CODE_H

struct CalendarDate {
    int year, month, day;
};

// Calendar date of a whole day number (1 January 1900 is day 1); false for
// day numbers that belong to no date (60 and 73110, the 29 February of 1900
// and 2100 on the day-number scale, or years outside 1900..9999999).
bool date_of_day_number(double day_number, CalendarDate* date);

// The conversions of c_CONVDATE for one value, without its trace line:
// the day number of a date code (mode 0) and the date code of a day number
// (mode 1), -999.0 where the conversion fails.
double day_number_of_code(double code);
double code_of_day_number(double day_number);

// Year, month and day of a date code YYYYMMDDhhmm, as the conversion decodes
// them; false when a field does not fit an int or the code is not finite.
bool decode_date_code(double code, CalendarDate* date);

// Start date of a daily series from its date code: the code must be
// positive and its year, month and day a date of the Gregorian calendar
// (any year from 1). False otherwise.
bool start_date(double code, CalendarDate* date);

#endif
