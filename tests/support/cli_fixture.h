// Running the orvalis program as a user runs it, shared by the command-line
// tests: a scratch directory per test, arguments, standard input and files
// in, standard output, standard error and exit status out.
#ifndef ORVALIS_TESTS_CLI_FIXTURE_H
#define ORVALIS_TESTS_CLI_FIXTURE_H

#include "io/series_io.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace cli_fixture {

inline std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// A scratch directory per test; programs run with it as working directory.
class CliTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir = fs::temp_directory_path() / ("orvalis-cli-" + std::to_string(getpid())) / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (HasFailure())
            return;
        fs::remove_all(dir);
        std::error_code ignored;
        fs::remove(dir.parent_path(), ignored); // only when no other test left files there
    }

    Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input = "")
    {
        write_file(dir / "stdin", input);
        std::string command = "cd " + shell_quote(dir.string()) + " && " + shell_quote(program);
        for (const std::string& a : args)
            command += " " + shell_quote(a);
        command += " <stdin >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = read_file(dir / "stdout");
        o.err = read_file(dir / "stderr");
        return o;
    }
    Outcome orvalis(const std::vector<std::string>& args, const std::string& input = "")
    {
        return run_program(ORVALIS_CLI_PROGRAM, args, input);
    }
    // A shell command line in the scratch directory, the program as "$ORVALIS".
    Outcome shell(const std::string& script)
    {
        const std::string command = "cd " + shell_quote(dir.string()) + " && ORVALIS=" + shell_quote(ORVALIS_CLI_PROGRAM)
                                    + " && export ORVALIS && (" + script + ") >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = read_file(dir / "stdout");
        o.err = read_file(dir / "stderr");
        return o;
    }
};

inline std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    if (!s.empty() && s.back() == sep && sep != '\n')
        parts.emplace_back();
    return parts;
}

inline std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Parsed output of orvalis gr4j.
struct Table {
    std::vector<std::string> header;
    std::vector<std::string> dates;
    std::vector<std::vector<double>> rows;
};

inline Table parse_output(const std::string& csv)
{
    Table t;
    std::vector<std::string> lines = split(csv, '\n');
    t.header = split(lines.at(0), ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = split(lines[i], ',');
        t.dates.push_back(fields.at(0));
        std::vector<double> row;
        for (std::size_t c = 1; c < fields.size(); ++c) {
            char* end = nullptr;
            row.push_back(std::strtod(fields[c].c_str(), &end));
            EXPECT_EQ(*end, '\0') << "line " << i + 1 << ": '" << fields[c] << "'";
        }
        t.rows.push_back(row);
    }
    return t;
}

inline std::string join(const std::vector<double>& v)
{
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? "," : "") + orvalis::io::format_number(v[i]);
    return s;
}

// Dates of n rows at a time step of step_hours from first: the first of
// consecutive months for a monthly step, consecutive days YYYY-MM-DD for a
// daily one, date codes step_hours apart otherwise.
inline std::vector<std::string> calendar_dates(const orvalis::io::Instant& first, double step_hours, int n)
{
    using namespace orvalis::io;
    std::vector<std::string> dates;
    for (int i = 0; i < n; ++i) {
        if (is_monthly_step(step_hours)) {
            const int month = first.year * 12 + first.month - 1 + i;
            dates.push_back(day_text({month / 12, month % 12 + 1, 1, 0, 0}));
            continue;
        }
        const Instant t = instant_at(minutes_of(first) + static_cast<std::int64_t>(i * step_hours * 60.0));
        dates.push_back(step_hours == 24.0 ? day_text(t) : code_text(t));
    }
    return dates;
}

} // namespace cli_fixture

#endif
