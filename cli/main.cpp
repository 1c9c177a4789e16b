// orvalis: the hydrological toolbox on the command line, one subcommand per
// toolbox function plus a demo.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/text_io.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>

#ifndef ORVALIS_VERSION
#define ORVALIS_VERSION "unknown"
#endif

namespace {

// Adding a subcommand adds its registration here.
void (*const kCommands[])(CLI::App&) = {
    orvalis::cli::add_demo_command,
    orvalis::cli::add_gr4j_command,
    orvalis::cli::add_gr2m_command,
    orvalis::cli::add_evaluate_command,
    orvalis::cli::add_calibrate_command,
    orvalis::cli::add_report_command,
    orvalis::cli::add_etp_command,
    orvalis::cli::add_propag_command,
    orvalis::cli::add_genepar_command,
    orvalis::cli::add_genepluie_command,
    orvalis::cli::add_corrige_command,
    orvalis::cli::add_avrg_command,
    orvalis::cli::add_areg_command,
    orvalis::cli::add_convdate_command,
};

// Help and version texts, written with a check: a full disk or a closed
// standard output is a failure like any other.
int print_and_exit(CLI::App& app, const CLI::Error& e)
{
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    try {
        orvalis::cli::write_standard_output(out.str());
    } catch (const orvalis::cli::Failure& f) {
        std::cerr << "orvalis: " << f.what() << '\n';
        return orvalis::cli::kExitOutputFailed;
    }
    std::cerr << err.str();
    return status;
}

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
    orvalis::cli::guard_standard_descriptors();
    CLI::App app("ORVALIS hydrological toolbox on CSV series: GR4J and GR2M rainfall-runoff\n"
                 "simulation, potential evapotranspiration, flow routing, a stochastic daily rain\n"
                 "generator, gap filling, row statistics, ARIMA forecasts and date codes;\n"
                 "efficiency criteria of a run against observed flows, and calibration;\n"
                 "report pages of a run or calibration (one HTML file, charts and criteria).\n"
                 "Start with 'orvalis demo': rain generated, PE computed, GR4J and routing run.",
                 "orvalis");
    app.set_version_flag("--version", "orvalis " ORVALIS_VERSION);
    app.require_subcommand(1);
    app.footer("Run 'orvalis SUBCOMMAND --help' for the input format and options of each.\n"
               "Every subcommand reads CSV from FILE or standard input and writes CSV on\n"
               "standard output (or --output); trace lines of the routines never mix with it\n"
               "(--trace sends them to standard error), so subcommands can be piped:\n"
               "  orvalis etp --values 365 --start 2001-01-01 --lat-deg 46.2 --temps ... |\n"
               "    orvalis gr4j --params 350,0,90,1.7 --pe-from - rain.csv\n"
               "Exit status: 0 success, 2 bad input or options, 1 output not written.");
    for (auto add : kCommands)
        add(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return print_and_exit(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return print_and_exit(app, e);
    } catch (const CLI::CallForVersion& e) {
        return print_and_exit(app, e);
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
