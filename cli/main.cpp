// orvalis: the hydrological toolbox on the command line, one subcommand per
// toolbox function plus a demo.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "io/text_io.h"

#include <CLI/CLI.hpp>

#include <malloc.h>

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
    orvalis::cli::add_gr_family_commands,
    orvalis::cli::add_evaluate_command,
    orvalis::cli::add_calibrate_command,
    orvalis::cli::add_report_command,
    orvalis::cli::add_forecast_command,
    orvalis::cli::add_hindcast_command,
    orvalis::cli::add_etp_command,
    orvalis::cli::add_pe_oudin_command,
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
        orvalis::io::write_standard_output(out.str());
    } catch (const orvalis::io::Error& f) {
        std::cerr << "orvalis: " << f.what() << '\n';
        return orvalis::cli::kExitOutputFailed;
    }
    std::cerr << err.str();
    return status;
}

// The exit status of a refusal: 2 for bad input or options, 1 for an
// output that cannot be written. The one place where a kind of error
// becomes a status.
int exit_status(const orvalis::io::Error& e)
{
    return e.kind == orvalis::io::Error::output_failed ? orvalis::cli::kExitOutputFailed
                                                       : orvalis::cli::kExitBadInput;
}

bool needs_quoting(std::string_view text)
{
    if (text.size() > 60)
        return true;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// A message of the option parser, which quotes the values it refuses
// whole: a value longer than 60 characters or holding control bytes is
// shown as its first 60 characters, escaped (as the subcommands quote a
// field), and no control byte reaches the terminal.
std::string tidy_parse_message(std::string message, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string_view::npos;
        const std::string_view after = equals == std::string_view::npos ? std::string_view() : arg.substr(equals + 1);
        for (std::string_view value : {arg, after}) {
            if (value.empty() || !needs_quoting(value))
                continue;
            const std::string shown = orvalis::io::quote_field(value);
            for (std::size_t at = message.find(value); at != std::string::npos;
                 at = message.find(value, at + shown.size()))
                message.replace(at, value.size(), shown);
        }
    }
    std::string tidy;
    for (char c : message) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            tidy += "\\x";
            tidy += kHex[u >> 4];
            tidy += kHex[u & 15];
        } else {
            tidy += c;
        }
    }
    return tidy;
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
    orvalis::io::guard_standard_descriptors();
    orvalis::io::remove_temporaries_on_signals();
    // Series go through in blocks of a few MB: freed blocks are kept for the
    // next ones rather than handed back to the system and faulted in again.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    CLI::App app("ORVALIS hydrological toolbox on CSV series: GR4J and GR2M rainfall-runoff\n"
                 "simulation, potential evapotranspiration, flow routing, a stochastic daily rain\n"
                 "generator, gap filling, row statistics, ARIMA forecasts and date codes;\n"
                 "efficiency criteria of a run against observed flows, and calibration;\n"
                 "report pages of a run or calibration (one HTML file, charts and criteria).\n"
                 "Start with 'orvalis demo': rain generated, PE computed, GR4J and routing run.",
                 "orvalis");
    app.set_version_flag("--version", "orvalis " ORVALIS_VERSION);
    app.add_flag_callback(
        "--sync", [] { orvalis::io::set_durable_outputs(true); },
        "sync every output file to disk before it replaces the old one, so that even a power cut leaves the old "
        "file or the whole new one (slower: a wait for the disk per file); give it before the subcommand");
    app.require_subcommand(1);
    app.footer("Run 'orvalis SUBCOMMAND --help' for the input format and options of each.\n"
               "Every subcommand reads CSV from FILE or standard input and writes CSV on\n"
               "standard output (or --output); trace lines of the routines never mix with it\n"
               "(--trace sends them to standard error), so subcommands can be piped:\n"
               "  orvalis etp --values 365 --start 2001-01-01 --lat-deg 46.2 --temps ... |\n"
               "    orvalis gr4j --params 350,0,90,1.7 --pe-from - rain.csv\n"
               "An output file is written under a temporary name in its folder and renamed\n"
               "onto FILE only once whole: on any failure, or on an interrupt, the old FILE\n"
               "is left as it was and the temporary removed. The outputs of one run (the\n"
               "results with --state-out or --report) are put in place together once all\n"
               "are whole. An output that is one of the inputs, or that another output\n"
               "names too, is refused (status 2).\n"
               "Exit status: 0 success, 2 bad input or options, 1 output not written.");
    for (auto add : kCommands)
        add(app);
    orvalis::cli::check_files_once_parsed(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return print_and_exit(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return print_and_exit(app, e);
    } catch (const CLI::CallForVersion& e) {
        return print_and_exit(app, e);
    } catch (const CLI::ParseError& e) {
        std::cerr << command_name(app) << ": " << tidy_parse_message(e.what(), argc, argv) << '\n';
        return orvalis::cli::kExitBadInput;
    } catch (const orvalis::io::Error& e) {
        std::cerr << command_name(app) << ": " << e.what() << '\n';
        return exit_status(e);
    } catch (const std::exception& e) {
        std::cerr << command_name(app) << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
