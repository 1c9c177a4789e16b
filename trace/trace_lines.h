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

#endif
