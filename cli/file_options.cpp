#include "cli/file_options.h"

#include "cli/failure.h"
#include "io/text_io.h"

#include <CLI/CLI.hpp>

namespace orvalis::cli {

using io::NamedFile;
using io::refuse_overwriting;

namespace {

struct FileOption {
    const CLI::App* sub;
    std::string name; // as messages give it: "--output", "" for a positional
    bool output;
    bool to_stdout; // an output that "-" (or, for --output, no file) sends to standard output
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

// Refuses two outputs of one run that both go to standard output (for
// example 'calibrate --report -' with the results on standard output too):
// the page and the results would be written one after the other into one
// stream that no reader can split again.
void refuse_two_on_stdout(const std::vector<const FileOption*>& outputs)
{
    const FileOption* first = nullptr;
    for (const FileOption* option : outputs) {
        if (!option->to_stdout || !option->file)
            continue;
        const std::string& file = *option->file;
        if (file != "-" && !(file.empty() && option->name == "--output"))
            continue;
        if (first)
            throw Failure(first->name + " and " + option->name
                          + " both write standard output ('-', or --output not given), where their texts would "
                            "run together; give one of them a file");
        first = option;
    }
}

} // namespace

CLI::Option* add_input_file(CLI::App* sub, const std::string& name, std::string& file, const std::string& help)
{
    file_options().push_back({sub, shown_name(name), false, false, &file, nullptr});
    return sub->add_option(name, file, help);
}

CLI::Option* add_input_files(CLI::App* sub, const std::string& name, std::vector<std::string>& files,
                             const std::string& help)
{
    file_options().push_back({sub, shown_name(name), false, false, nullptr, &files});
    return sub->add_option(name, files, help);
}

CLI::Option* add_output_file(CLI::App* sub, const std::string& name, std::string& file, const std::string& help,
                             bool may_write_stdout)
{
    file_options().push_back({sub, shown_name(name), true, may_write_stdout, &file, nullptr});
    return sub->add_option(name, file, help);
}

void check_files_once_parsed(CLI::App& app)
{
    // The application's parse-complete callback runs once every option is
    // read and checked, before the callbacks of its subcommands.
    app.parse_complete_callback([&app] {
        for (const CLI::App* sub : app.get_subcommands()) {
            std::vector<NamedFile> outputs, inputs;
            std::vector<const FileOption*> output_options;
            for (const FileOption& option : file_options()) {
                if (option.sub != sub)
                    continue;
                if (option.output)
                    output_options.push_back(&option);
                std::vector<NamedFile>& list = option.output ? outputs : inputs;
                if (option.file)
                    list.push_back({option.name, *option.file});
                else
                    for (const std::string& file : *option.files)
                        list.push_back({option.name, file});
            }
            refuse_two_on_stdout(output_options);
            refuse_overwriting(outputs, inputs);
        }
    });
}

} // namespace orvalis::cli
