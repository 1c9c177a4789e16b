// The options of the runs of series on the command line: PE given as a
// column, a file or a site (--pe-from, --lat, --lat-deg, --temps, --trace),
// --fill-gaps, and the run-state files (--state-in, --state-out).
#ifndef ORVALIS_CLI_RUN_OPTIONS_H
#define ORVALIS_CLI_RUN_OPTIONS_H

#include "cli/help_texts.h"
#include "io/pe_source.h"
#include "io/snow_inputs.h"
#include "io/state_run.h"

#include <CLI/CLI.hpp>

namespace orvalis::cli {

using namespace orvalis::io;

// A whole number from low to high, refused in the words the subcommands
// use for a count (the parser's own range check would print the largest
// double in full).
CLI::Validator whole_number(unsigned long long low, unsigned long long high);

// Registers --lat, --lat-deg and --temps on a subcommand.
void add_site_options(CLI::App* sub, SiteOptions& site, bool required_help);

// Registers --fill-gaps on a subcommand that reads a dated series with a
// time step (see kCalendarHelp).
void add_fill_gaps_option(CLI::App* sub, bool& fill_gaps);

// Registers --pe-from, --lat, --lat-deg, --temps and --trace.
void add_pe_options(CLI::App* sub, PeOptions& options);

// Registers --pe-oudin (PE of Oudin et al. from the temperature column,
// with --lat or --lat-deg) on a subcommand of a daily model.
void add_pe_oudin_option(CLI::App* sub, PeOptions& options);

// Registers --layers and --reference-elevation on a subcommand of a model
// fed by the snow routine (required there) or of one that takes any model
// (when required is false).
void add_snow_options(CLI::App* sub, SnowOptions& options, bool required);

// Registers --state-in and --state-out.
void add_state_options(CLI::App* sub, StateOptions& options);

} // namespace orvalis::cli

#endif
