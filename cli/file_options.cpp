#include "cli/file_options.h"

#include "cli/text_io.h"

#include <CLI/CLI.hpp>

namespace orvalis::cli {

namespace {

struct FileOption {
    const CLI::App* sub;
    std::string name; // as messages give it: "--output", "" for a positional
    bool output;
    const std::string* file;               // one file
    const std::vector<std::string>* files; // or several
};

// Every file option of every subcommand, as the subcommands register them
// when the program starts.
std::vector<FileOption>& file_options()
{
    static std::vector<FileOption> options;
    return options;
}

// The name a message gives the option: its first long name, or "" for a
// positional argument (messages then say "the input FILENAME").
std::string shown_name(const std::string& name)
{
    const std::string first = name.substr(0, name.find(','));
    return first.rfind("-", 0) == 0 ? first : std::string();
}

} // namespace

CLI::Option* add_input_file(CLI::App* sub, const std::string& name, std::string& file, const std::string& help)
{
    file_options().push_back({sub, shown_name(name), false, &file, nullptr});
    return sub->add_option(name, file, help);
}

CLI::Option* add_input_files(CLI::App* sub, const std::string& name, std::vector<std::string>& files,
                             const std::string& help)
{
    file_options().push_back({sub, shown_name(name), false, nullptr, &files});
    return sub->add_option(name, files, help);
}

CLI::Option* add_output_file(CLI::App* sub, const std::string& name, std::string& file, const std::string& help)
{
    file_options().push_back({sub, shown_name(name), true, &file, nullptr});
    return sub->add_option(name, file, help);
}

void check_files_once_parsed(CLI::App& app)
{
    // The application's parse-complete callback runs once every option is
    // read and checked, before the callbacks of its subcommands.
    app.parse_complete_callback([&app] {
        for (const CLI::App* sub : app.get_subcommands()) {
            std::vector<NamedFile> outputs, inputs;
            for (const FileOption& option : file_options()) {
                if (option.sub != sub)
                    continue;
                std::vector<NamedFile>& list = option.output ? outputs : inputs;
                if (option.file)
                    list.push_back({option.name, *option.file});
                else
                    for (const std::string& file : *option.files)
                        list.push_back({option.name, file});
            }
            refuse_overwriting(outputs, inputs);
        }
    });
}

} // namespace orvalis::cli
