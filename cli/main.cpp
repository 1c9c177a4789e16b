// orvalis: the hydrological toolbox on the command line, one subcommand per
// toolbox function plus a demo.
#include "cli/commands.h"
#include "cli/failure.h"

#include <CLI/CLI.hpp>

#include <iostream>

#ifndef ORVALIS_VERSION
#define ORVALIS_VERSION "unknown"
#endif

namespace {

// Adding a subcommand adds its registration here.
void (*const kCommands[])(CLI::App&) = {
    orvalis::cli::add_gr4j_command,
    orvalis::cli::add_demo_command,
};

std::string command_name(const CLI::App& app)
{
    std::string name = "orvalis";
    for (const CLI::App* sub : app.get_subcommands())
        name += " " + sub->get_name();
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("ORVALIS hydrological toolbox: rainfall-runoff simulation on CSV series.", "orvalis");
    app.set_version_flag("--version", "orvalis " ORVALIS_VERSION);
    app.require_subcommand(1);
    app.footer("Run 'orvalis SUBCOMMAND --help' for the input format and options of each.\n"
               "Exit status: 0 success, 2 bad input or options, 1 output not written.");
    for (auto add : kCommands)
        add(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << command_name(app) << ": " << e.what() << '\n';
        return orvalis::cli::kExitBadInput;
    } catch (const orvalis::cli::Failure& e) {
        std::cerr << command_name(app) << ": " << e.what() << '\n';
        return e.status;
    } catch (const std::exception& e) {
        std::cerr << command_name(app) << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
