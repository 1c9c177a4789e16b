// Help texts of the subcommands that describe the files they read and
// write: the calendar of dated series, the observed series, PE, the run
// window, state files, rain tables and report pages.
#ifndef ORVALIS_CLI_HELP_TEXTS_H
#define ORVALIS_CLI_HELP_TEXTS_H

namespace orvalis::cli {

// The calendar rule of dated series with a time step, and --fill-gaps, for
// help texts.
extern const char* const kCalendarHelp;

// The rule of dated series without a time step (increasing dates only),
// for help texts.
extern const char* const kIncreasingDatesHelp;

// Series with observed flows: the input format and missing-value rule.
extern const char* const kObservedFormatHelp;

// The three ways of giving PE (a column, --pe-from, a site).
extern const char* const kPeSourceHelp;

// The input of the models fed by the snow routine, with observed flows.
extern const char* const kSnowObservedHelp;

// PE of Oudin et al. from the temperature column (--pe-oudin).
extern const char* const kPeOudinHelp;

// --warmup and --period: the run window.
extern const char* const kWindowHelp;

// State files (--state-in, --state-out): their layout.
extern const char* const kStateFileHelp;

// The rain generator's table: its layout.
extern const char* const kRainTableHelp;

// Report pages: their format and contents.
extern const char* const kReportPageHelp;

} // namespace orvalis::cli

#endif
