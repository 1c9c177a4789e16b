// orvalis gr5j, gr6j and gr1a: simulations of a CSV series by the models
// that have no toolbox function of the classic gateway, one subcommand per
// model, their parameters, default step, fill fractions, output columns and
// state files taken from the model table.
#include "catalog/model_table.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/run_options.h"
#include "io/model_codes.h"
#include "io/model_stream.h"
#include "io/pe_source.h"
#include "io/series_io.h"
#include "io/state_run.h"
#include "io/text_io.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace orvalis::cli {

namespace {

// What the help says of each model beyond the table.
struct ModelHelp {
    // Used to find the model in the table when the commands are registered, so it must be spelled
    // exactly as there.
    const char* code; // the table's name
    const char* summary;
    // Help of --params. It names the parameters in the order the list is parsed, which is the
    // table's order.
    const char* params;
    // Placed in the middle of the footer, directly before the output help, so it has to end in a
    // newline.
    const char* text;
    // Printed in the footer's example command; it needs as many numbers as the model has
    // parameters.
    const char* example_params;
};

// Each row gives rise to one subcommand. With the GR5J example, X2 = 0.5 and X5 = 0.4: a routing
// store at R / X3 = 0.6 gains 0.5 x 0.2 = 0.1 per step, and one below 0.4 loses water. For GR1A
// with P = 1000, P_before = 800, E = 900 and X = 0.7, the ratio is 940 / 630 = 1.492 and the flow
// about 443.
const ModelHelp kHelp[] = {
    {"gr5j", "GR5J rainfall-runoff simulation of a daily or sub-daily series",
     "X1,X2,X3,X4,X5: production store capacity (mm), exchange coefficient (mm per step), routing store "
     "reference capacity (mm), unit hydrograph time base (steps; the hydrograph lasts 2 X4), exchange "
     "threshold (a fraction of X3)",
     "GR5J (Le Moine 2008; Pushpalatha et al. 2011): GR4J's production store and\n"
     "percolation, one unit hydrograph of time base 2 X4 for all the effective\n"
     "rainfall (90 % to the routing store, 10 % to the direct flow), and the\n"
     "exchange F = X2 (R / X3 - X5) on the routing store and the direct flow.\n"
     "Clamps applied by the model: X1 >= 1, -50 <= X2 <= 50, X3 >= 1,\n"
     "0.5 <= X4 <= 495; fill fractions into (0, 1], a fraction <= 0 becoming 0.001.\n"
     "Time step: as GR4J's, a step below 24 hours must divide the day.\n",
     "350,0.5,90,1.7,0.4"},
    {"gr6j", "GR6J rainfall-runoff simulation of a daily or sub-daily series",
     "X1,X2,X3,X4,X5,X6: production store capacity (mm), exchange coefficient (mm per step), routing store "
     "reference capacity (mm), unit hydrograph time base (steps), exchange threshold (a fraction of X3), "
     "exponential store parameter (mm)",
     "GR6J (Pushpalatha et al. 2011): GR4J's production store and two unit\n"
     "hydrographs, GR5J's exchange F = X2 (R / X3 - X5), and an exponential store\n"
     "taking 40 % of the first unit hydrograph's outflow (the routing store 60 %),\n"
     "releasing X6 log(1 + exp(Exp / X6)); F acts on both stores and the direct\n"
     "flow. The exponential store starts empty (level 0) and may go negative.\n"
     "Clamps applied by the model: as GR5J, X6 >= 0.01.\n"
     "Time step: as GR4J's, a step below 24 hours must divide the day.\n",
     "350,0.5,90,1.7,0.4,10"},
    {"gr1a", "GR1A rainfall-runoff simulation of an annual series",
     "X: the one parameter of GR1A (-), scaling the evaporative demand",
     "GR1A (Mouelhi et al. 2006): the flow of year k is\n"
     "Q = P (1 - 1 / sqrt(1 + ((0.7 P + 0.3 P_before) / (X E))^2)), P_before the\n"
     "year before's rainfall; the first year of a run from no state takes its own\n"
     "rainfall as the year before's. Clamp applied by the model: X >= 0.01.\n"
     "Time step: one year, 8760 to 8784 hours; the dates one calendar year apart.\n",
     "0.7"},
};

// The models fed by the snow routine: the help of the model they feed, and
// the snow routine's.
const char* const kSnowHelp =
    "Snow: the degree-day routine of Valery et al. (2014) runs before the model\n"
    "each step on N equal-area layers of mean elevations --layers Z1,...,ZN (m),\n"
    "the series being at --reference-elevation Z: precipitation carried to each\n"
    "layer by exp(0.0004 (min(Zk, 4000) - min(Z, 4000))), temperature by\n"
    "-0.0065 degC/m; solid below -1 degC, liquid above 3 degC, linear between; a\n"
    "thermal state eTG = C1 eTG + (1 - C1) T (at most 0); melt once eTG is 0 and T\n"
    "is above 0 degC, C2 (T - 0) per day at most the pack, times 0.9 min(1,\n"
    "G / Gthreshold) + 0.1, Gthreshold 0.9 of the layer's mean annual solid\n"
    "precipitation over the input (or the state's). The layers' mean liquid water\n"
    "is the model's rainfall. C1 (0..1) and C2 (mm/degC/day) follow the model's\n"
    "parameters in --params; at sub-daily steps C1^(step/24) and C2 step/24.\n";

// C1 and C2 always come last, so 'gr4j+snow' takes 4 + 2 = 6 numbers. By the snow help's formulas,
// a layer at 1800 m with the series at 1000 m is 5.2 degC colder and gets exp(0.32) = 1.38 times
// the precipitation. At a 6 h step C1 = 0.5 acts as 0.5^0.25 = 0.84 and C2 = 4 as 1 mm per degree.
const ModelHelp kSnowModelHelp[] = {
    {"gr4j+snow", "GR4J fed by the snow routine on elevation layers, daily or sub-daily",
     "X1,X2,X3,X4,C1,C2: GR4J's four parameters, then the snow routine's thermal state weight C1 (0..1) and "
     "degree-day factor C2 (mm/degC/day)",
     "GR4J: as 'orvalis gr4j --help' says, on the layers' liquid water.\n", "350,0,90,1.7,0.5,4"},
    {"gr5j+snow", "GR5J fed by the snow routine on elevation layers, daily or sub-daily",
     "X1,X2,X3,X4,X5,C1,C2: GR5J's five parameters, then C1 (0..1) and C2 (mm/degC/day)",
     "GR5J: as 'orvalis gr5j --help' says, on the layers' liquid water.\n", "350,0.5,90,1.7,0.4,0.5,4"},
    {"gr6j+snow", "GR6J fed by the snow routine on elevation layers, daily or sub-daily",
     "X1,X2,X3,X4,X5,X6,C1,C2: GR6J's six parameters, then C1 (0..1) and C2 (mm/degC/day)",
     "GR6J: as 'orvalis gr6j --help' says, on the layers' liquid water.\n", "350,0.5,90,1.7,0.4,10,0.5,4"},
};

// One struct serves every model of this file; what differs between them is read from the table
// entry that model points to.
struct ModelOptions {
    // Does not own the entry. add_model_command sets it before the callback can run, and
    // run_command dereferences it without a test.
    const Model* model = nullptr;
    std::string input = "-";
    std::string params;
    // A placeholder until add_model_command puts the model's own default step here; GR1A, for one,
    // needs a year.
    double step = 24.0;
    std::string fill = default_fill_option();
    std::string output = "-";
    PeOptions pe;
    bool fill_gaps = false;
    StateOptions state;
    SnowOptions snow;
    // Stays null for a model without fill fractions, because --fill is then not registered.
    const CLI::Option* fill_option = nullptr;
};

// Does for any table entry what the GR2M and GR4J commands do for theirs, with the parameter count
// and names taken from the model. It also passes a snow layout to the simulation.
void run_command(const ModelOptions& o)
{
    const Model& model = *o.model;
    // The count and the names in the message come from the same table entry, so a model with
    // another number of parameters needs no change here. The cast turns the table's signed count
    // into the size the parser expects.
    const std::vector<double> params =
        parse_number_list(o.params, static_cast<std::size_t>(model.parameters), "--params", model.param_names);
    // simulate_to_output takes a fill list for every model, so one without fill fractions gets the
    // default pair. Where the model has them, the list typed or defaulted in --fill replaces it.
    std::vector<double> fill = {kDefaultFill[0], kDefaultFill[1]};
    if (model.fills > 0)
        fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    // The null test matters here: for a model with no --fill there is no option to count, and the
    // answer is false.
    const bool fill_given = o.fill_option && o.fill_option->count() > 0;
    // Called for every model, not only those fed by snow. For the others no snow option is
    // registered, so o.snow still holds its defaults.
    const SnowLayout layout = read_snow_layout(model, o.snow);
    simulate_to_output(model, o.input, o.pe, o.step, o.fill_gaps, params, fill, fill_given, o.state, o.output,
                       layout);
}

// Builds the output section from the table's columns, so the heading in the help follows the table
// when a column is added or renamed. The pieces are joined as one sentence: each optional part
// starts with a semicolon and the final return adds the full stop and newline.
std::string output_help(const Model& model)
{
    std::string columns = "date";
    for (int k = 0; k < model.columns; ++k)
        columns += std::string(",") + model.column[k].name;
    std::string text =
        "Output: CSV '" + columns + "',\none row per input row, numbers in the shortest form that reads back\nexactly";
    // Left out for a model with a single output column, which has no store levels or exchange to
    // explain.
    if (model.columns > 1)
        text +=
            "; store levels at the end of the step; actual_exchange is the exchange\n"
            "the step made (> 0 a gain) over every path it acts on";
    // A non-null base marks a model fed by the snow routine, and only those have the three snow
    // columns described here.
    if (model.base)
        text +=
            ";\nprecipitation, liquid_water and snowpack are the layers' means of the\n"
            "precipitation after the gradient, the rain and melt the model takes as its\n"
            "rainfall, and the pack at the end of the step (mm water equivalent)";
    return text + ".\n";
}

// Describes the state file's JSON layout from the table's state fields, in table order. A field
// with count 1 is shown as "a number" and one with count 3 as "[3 numbers]", so scalars and arrays
// can be told apart.
std::string state_help(const Model& model)
{
    std::string fields;
    for (int k = 0; k < model.state_fields; ++k) {
        const StateField& f = model.state_field[k];
        fields += std::string(",\n  \"") + f.key
                  + "\": " + (f.count == 1 ? std::string("a number") : "[" + std::to_string(f.count) + " numbers]");
    }
    // "instead of --fill" appears only when the model has that option. The conversion to
    // std::string in the middle is needed, as the literals before it could not be added to a plain
    // C string.
    return "State files: --state-out FILE writes the state at the end of the last row,\n"
           "--state-in FILE starts the run from it"
           + std::string(model.fills > 0 ? " instead of --fill" : "") + ": a JSON object\n  {\"model\": \""
           + model.name + "\"" + fields
           + "}\nin the layout of the state of orvalis_" + model.name
           + "_run (include/orvalis.h); numbers read back\nexactly, so a continued run equals the unsplit run to the bit.\n";
}

// Registers one subcommand from a table entry and its help. The entry's address is stored and used
// after this function returns, so model must refer to an object that lives through parsing. The
// help is only read here, while the texts are put together.
void add_model_command(CLI::App& app, const Model& model, const ModelHelp& help)
{
    auto options = std::make_shared<ModelOptions>();
    options->model = &model;
    // Done before parsing, so a typed --step overrides it and an absent one leaves the model's
    // default in force.
    options->step = model.default_step;
    CLI::App* sub = app.add_subcommand(model.name, help.summary);
    add_input_file(sub, "FILE", options->input, "input CSV; '-' or absent reads standard input");
    sub->add_option("--params", options->params, help.params)->required();
    // The second half of the text depends on the model: GR1A wants a whole year, while the others
    // share the rule that a step below 24 h must divide the day.
    sub->add_option("--step", options->step,
                    "time step in hours (default " + format_number(model.default_step) + "); "
                        + (model.code == ORVALIS_MODEL_GR1A ? std::string("8760 to 8784, one year")
                                                            : std::string("below 24 it must divide the day")));
    // Without fill fractions the option does not exist at all, so typing --fill is a parse error
    // instead of being silently ignored.
    if (model.fills > 0)
        options->fill_option = sub->add_option("--fill", options->fill,
                                               "S,R: initial fill fractions of the production and routing stores "
                                               "(default "
                                                   + default_fill_option() + ")");
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_pe_options(sub, options->pe);
    // GR1A is the one model here without the Oudin option; its series is annual.
    if (model.code != ORVALIS_MODEL_GR1A)
        add_pe_oudin_option(sub, options->pe);
    // The layers and the reference elevation exist only for models fed by snow, and input_help
    // below makes the same distinction by testing base.
    if (model.base)
        add_snow_options(sub, options->snow, true);
    add_state_options(sub, options->state);
    // The two layouts differ in the third column: it is PE for a plain model but temperature for a
    // snow-fed one, where PE moves to the fourth. A file made for one kind must not be given to
    // the other.
    const std::string input_help =
        model.base ? "Input: CSV lines 'date,rainfall,temperature,PE' ('date,rainfall,temperature'\n"
                     "with --pe-oudin), an optional header line first; depths per time step in\n"
                     "one unit (e.g. mm), temperature in degC at the reference elevation; a\n"
                     "negative rainfall or PE is missing (GR4J's rule); a missing step keeps the\n"
                     "packs and gives the model a missing rainfall.\n"
                   : "Input: CSV lines 'date,rainfall,PE', with an optional header line first; depths\n"
                     "per time step in one unit (e.g. mm); a negative value is missing (GR4J's rule).\n";
    // The order of the pieces is the order on the page: input, snow, model, output, then the
    // shared sections. The example adds --layers and --reference-elevation for snow-fed models
    // only.
    sub->footer(input_help + (model.base ? std::string(kSnowHelp) : std::string()) + help.text + output_help(model)
                + kCalendarHelp + kPeSourceHelp + kPeOudinHelp + state_help(model)
                + "Errors: one line on standard error naming the file and line, exit status 2,\n"
                  "nothing on standard output.\n"
                  "Example: orvalis " + model.name + " --params " + help.example_params
                + (model.base ? " --layers 800,1300,1800,2300,2800 --reference-elevation 1000" : "")
                + " data.csv > flow.csv");
    // Captures just the options; the model is reached through the pointer stored in them.
    sub->callback([options] { run_command(*options); });
}

} // namespace

// Adds the plain models first and the snow-fed ones after them. A new model needs a row in one of
// the two help arrays and an entry in the model table; the registration itself follows from those.
void add_gr_family_commands(CLI::App& app)
{
    // The lookup's result is dereferenced at once, so each code in the array must name an existing
    // table entry.
    for (const ModelHelp& help : kHelp)
        add_model_command(app, *model_named(help.code), help);
    // Snow-fed models are found with any_model_named instead of model_named; the registration that
    // follows is the same for both kinds.
    for (const ModelHelp& help : kSnowModelHelp)
        add_model_command(app, *any_model_named(help.code), help);
}

} // namespace orvalis::cli
