// Trace lines of the routines that print them (date conversion and the
// evapotranspiration series): formatted and sent where the process-wide
// switch says, standard output by default.
#ifndef ORVALIS_TRACE_TRACE_LINES_H
#define ORVALIS_TRACE_TRACE_LINES_H

// Whether trace lines are wanted at all; when not, callers skip the
// formatting.
bool trace_wanted();

// Formats one trace text as printf would and hands it, whole, to standard
// output or to the receiver; nothing when trace lines are off.
void trace_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands a formatted text, whole, to standard output or to the receiver;
// nothing when trace lines are off.
void trace_emit(const char* text);

// A trace line built field by field, character for character what printf
// writes for %Nd and %N.Pf (std::to_chars, which rounds exactly as printf
// does), without printf's cost of reading a format at every call.
class TraceLine {
public:
    TraceLine& text(const char* s);
    // printf's %<width>d.
    TraceLine& integer(int value, int width);
    // printf's %<width>.<precision>f: nan, -nan, inf and -inf as printf
    // writes them, the largest doubles in full.
    TraceLine& fixed(double value, int width, int precision);
    // Hands the line on (trace_emit).
    void emit();

    // Room for the longest line: three fixed fields of numbers near the
    // largest double (about 320 characters each) and their labels.
    static constexpr int kLength = 2048;

private:
    TraceLine& pad_from(char* start, int width);

    char text_[kLength];
    int length_ = 0;
};

#endif
