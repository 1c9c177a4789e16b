/*
 * Holds the help paragraphs on file formats and run options as plain constants, so that one
 * wording serves wherever a rule is shown. Each text is a single literal built from adjacent
 * pieces, so a piece that loses its newline runs into the next. The header has to stay included:
 * its extern declarations give these const pointers external linkage, which a const at namespace
 * scope otherwise lacks. Numbers quoted in the texts are prose, not computed, and must be changed
 * along with the code that applies them.
 */
#include "cli/help_texts.h"

namespace orvalis::cli {

// The step picks the calendar: 720 hours is 30 days, so it means one calendar month, be it 28 or
// 31 days long. With daily rows, 2001-01-01 followed by 2001-01-04 lacks two stamps, counted as 2
// missing steps in 1 gap.
const char* const kCalendarHelp =
    "Calendar: dates increase strictly from row to row, each one time step after\n"
    "the one before: one day at a 24-hour --step, N hours at N, one calendar month\n"
    "at a step of 28 to 31 days (GR2M's default), one calendar year at a step of\n"
    "365 to 366 days (GR1A's). A date not after the one before,\n"
    "or closer to it than a step, is refused naming the line and both dates; so is\n"
    "a gap (missing stamps), unless --fill-gaps fills each missing stamp with a row\n"
    "of missing values, written with its stamp and counted on standard error\n"
    "('FILE: filled N missing steps in K gaps').\n";

// Without a step a gap cannot be told from ordinary spacing, so only the order is checked and
// --fill-gaps has no place here. A repeated date is refused too, as it is not after the first.
const char* const kIncreasingDatesHelp =
    "Dates increase strictly from row to row: a date not after the one before is\n"
    "refused naming the line and both dates. The rows have no time step here, so\n"
    "the stamps may be any distance apart.\n";

// Points to the PE text as standing below, so kPeSourceHelp has to follow this one in a help that
// shows both. A code such as -999 counts as missing simply because it is negative.
const char* const kObservedFormatHelp =
    "Input: CSV lines 'date,rainfall,PE,observed', with an optional header line\n"
    "first (a first line not starting with a digit). With --pe-from or\n"
    "--lat/--lat-deg and --temps the PE column is left out: 'date,rainfall,observed'\n"
    "(where the PE text below says 'date,rainfall', read 'date,rainfall,observed').\n"
    "The date is YYYY-MM-DD or a date code YYYYMMDDhhmm. Rainfall, PE and observed\n"
    "flow are depths per time step in one unit (e.g. mm/day); a negative rainfall\n"
    "or PE is missing, as for 'orvalis gr4j'. An observed flow is missing when its\n"
    "field is empty, NA or NaN, or a negative number: missing steps are left out\n"
    "of every criterion, as are the steps before the evaluation period.\n";

// The quoted five-column list is wrapped over two lines but is one list; with --pe-oudin it has
// four columns, as PE comes from the temperature.
const char* const kSnowObservedHelp =
    "The models fed by the snow routine (gr4j+snow, gr5j+snow, gr6j+snow: their\n"
    "parameters then C1, C2; --layers and --reference-elevation give the layers)\n"
    "read a temperature column after the rainfall: 'date,rainfall,temperature,\n"
    "PE,observed' ('date,rainfall,temperature,observed' with --pe-oudin); the melt\n"
    "thresholds are those of the rows run (warm-up and period).\n";

// Tells only how the input changes. The formula stands in the footer of pe-oudin, so that it is
// written out in one place.
const char* const kPeOudinHelp =
    "With --pe-oudin and --lat (or --lat-deg), PE is the daily PE of Oudin et al.\n"
    "(2005) of each row's date and temperature (see 'orvalis pe-oudin --help'):\n"
    "the input then holds a temperature column (degC) in place of PE, 'date,\n"
    "rainfall,temperature' (an observed column after it where one is read); a\n"
    "24-hour --step only.\n";

// The two site cases use dates differently. At 24 hours, row i (from 0) gets first date + i days:
// row 31 of a series begun on 2001-01-01 gets 2001-02-01, whatever its own date. At a monthly step
// a row dated 2001-02-01 and followed by 2001-03-01 sums 28 daily values.
const char* const kPeSourceHelp =
    "PE: by default the third column of the input. With --pe-from PEFILE the input\n"
    "is 'date,rainfall' and PE is the second column of PEFILE, a CSV 'date,pe' such\n"
    "as 'orvalis etp' writes, with the same instants row for row (YYYY-MM-DD equals\n"
    "YYYYMMDD0000); either file may be '-' for standard input, not both. With\n"
    "--lat (or --lat-deg) and --temps the input is 'date,rainfall' and PE is\n"
    "computed by ETP from the first row's date: up to a 24-hour --step, one value\n"
    "per row at first date + i x step, whatever the later dates say (see 'orvalis\n"
    "etp --help'); for longer steps (GR2M's months), the total of ETP's daily\n"
    "values over each row's days, from its date to the next row's date (the last\n"
    "row spans --step, or its calendar month when dated YYYY-MM-01 with a step of\n"
    "28 to 31 days), so monthly rows dated YYYY-MM-01 get monthly totals.\n"
    "--trace sends ETP's trace lines to standard error; without it they are\n"
    "discarded.\n";

// The default length is rounded to whole rows: 8760 / 24 = 365, while 8760 / 720 = 12.17 gives 12.
// A daily period starting on row 101 leaves 100 rows before it, so the default warm-up shrinks to
// 100.
const char* const kWindowHelp =
    "Warm-up and evaluation period: --warmup FIRST:LAST and --period FIRST:LAST\n"
    "name rows of the file by their dates, YYYY-MM-DD or YYYYMMDDhhmm (either\n"
    "form matches the other: 2001-01-01 is 200101010000). The run starts on the\n"
    "first warm-up row (earlier rows are not run); the criteria use the period\n"
    "only. Default warm-up: one year, round(8760 / step) rows (365 daily rows, 8760\n"
    "hourly, 12 months of GR2M at 720 h): the first rows of the file, or, with\n"
    "--period, the rows just before the period (fewer when the file starts later,\n"
    "none when the period starts on the first row). '--warmup none': no warm-up.\n"
    "Default period: every row after the warm-up. A period starting after a gap\n"
    "following the warm-up is run through the gap, which the criteria leave out\n"
    "too; a period starting before the warm-up ends is refused.\n";

// The array lengths do not depend on X4, only the part that may hold water does: X4 = 1.7 allows
// floor(1.7) + 1 = 2 entries in uh1 and floor(3.4) + 1 = 4 in uh2. A state saved with a larger X4
// can thus be refused.
const char* const kStateFileHelp =
    "State files: --state-out FILE writes the state at the end of the last row,\n"
    "--state-in FILE starts the run from such a state instead of --fill (giving\n"
    "both is an error): a JSON object {\"model\": \"gr4j\", \"production_store\": S,\n"
    "\"routing_store\": R, \"missing_count\": k, \"uh1\": [495 numbers], \"uh2\": [990\n"
    "numbers]} (GR2M: model \"gr2m\", no uh1 or uh2). Levels and unit hydrograph\n"
    "contents are depths in the unit of the rainfall; missing_count is the number\n"
    "of missing values replaced since the last dry step (0 to 5); uh1[0] and\n"
    "uh2[0] hold what left on the last step (a continued run does not read them),\n"
    "uh1[1] and uh2[1] what leaves on the next step, and so on. Numbers read back\n"
    "exactly, so a run continued from the state of the run before equals the\n"
    "unsplit run to the bit. The state must suit the parameters (levels within X1\n"
    "and X3, or 60 for GR2M's routing store; no water in uh1 past its first\n"
    "floor(X4) + 1 entries nor in uh2 past its first floor(2 X4) + 1, the entries\n"
    "a run with that X4 fills). Both files are named files, not standard input or\n"
    "output. A run whose flows or stores leave the finite numbers (rainfall or PE\n"
    "too large for the model) is refused and writes no state.\n";

// The 8 columns are one excess, three pairs of probabilities and one shape. Row 7 reuses the first
// two columns for other quantities and is no seventh season: a mean wet-day amount of 10 gives S =
// 0.693 x 10 = 6.93.
const char* const kRainTableHelp =
    "Table CSV: a header line naming the columns, then 7 rows of 8 numbers.\n"
    "Rows 1 to 6 are the two-month seasons (January-February, March-April, ...,\n"
    "November-December). Their columns: large_excess, the mean excess of a large\n"
    "rain over the threshold S; dry_after_dry and at_most_s_after_dry, the\n"
    "probabilities that the day after a dry day is dry and is at most S (dry\n"
    "included); the same two after a small-rain day (0 < amount <= S) and after a\n"
    "large-rain day (amount > S); small_shape, the shape k of the truncated\n"
    "exponential law of small amounts on (0, S]. Row 7: the threshold S (ln 2\n"
    "times the mean wet-day amount) in column 1, the mean of the series in\n"
    "column 2, then zeros. -9.999 marks a cell left unestimated (5 days or fewer\n"
    "in its class, after completion from the neighbouring seasons).\n";

// Thinning touches the drawing alone: 120000 rows in 10000 buckets make 12 rows a bucket, of which
// only the extremes and first gap of each series are drawn.
const char* const kReportPageHelp =
    "The page: one HTML file that works offline and needs nothing beside itself\n"
    "(the charting library, uPlot, and the data are inside it). It shows the\n"
    "hydrograph (observed and simulated flow against the dates, rainfall as bars\n"
    "from the top, the warm-up shaded; drag to zoom, mouse wheel to zoom, Shift and\n"
    "drag or the arrow keys to pan, double-click for the whole run), the flow\n"
    "duration curves of both flows on a log axis, the mean monthly regime of\n"
    "rainfall, PE, observed and simulated flow, simulated against observed flow on\n"
    "log axes, the water balance of the run (rainfall, actual evaporation,\n"
    "groundwater exchange, flow, store changes and what is still in the unit\n"
    "hydrographs, over the whole run and over the evaluation period), every\n"
    "criterion of 'orvalis evaluate' on every transform with its components (and,\n"
    "for a calibration on a composite transform such as none+log, the composite's\n"
    "column, the mean of the criterion on both parts), the\n"
    "parameters, the periods and the input files. Flow duration curves, regime,\n"
    "scatter and criteria use the evaluation period's steps with an observed flow.\n"
    "Large inputs: beyond 60000 rows the hydrograph draws, of every bucket of\n"
    "consecutive rows (at most 10000 buckets), the rows holding the lowest and the\n"
    "highest value of each series and its first gap, so that peaks keep their\n"
    "time and height; the page says so when it does. The criteria, the curves,\n"
    "the regime and the balance use every row. Dates are shown as written (no time\n"
    "zone is applied).\n";

} // namespace orvalis::cli
