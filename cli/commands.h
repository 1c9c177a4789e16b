// The subcommands of orvalis. Each toolbox function adds one subcommand: a
// function that registers it on the application (its options, help text
// and callback), listed in kCommands of main.cpp. A callback reports bad
// input by throwing Failure; main turns it into one line on standard error.
#ifndef ORVALIS_CLI_COMMANDS_H
#define ORVALIS_CLI_COMMANDS_H

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace orvalis {
struct FunctionSpec;
}

namespace orvalis::cli {

void add_gr4j_command(CLI::App& app);
void add_demo_command(CLI::App& app);

// The results of a toolbox function as output columns: names and series in
// the order the function returns them (its designations). results holds the
// series in variable order, as the function's description lists them.
struct ResultColumns {
    std::vector<std::string> names;
    std::vector<const std::vector<double>*> series;
};
ResultColumns designated_columns(const FunctionSpec& f, const std::vector<std::vector<double>>& results);

// The description of a function this build must provide (by name).
const FunctionSpec& required_function(const char* name);

} // namespace orvalis::cli

#endif
