// The orvalis program run as a user runs it: arguments, standard input and
// files in, standard output, standard error and exit status out.
#include "orvalis.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace cli_fixture;

namespace {

// The expected header line. The date comes first, so number column k of a row has its name at k +
// 1.
const std::vector<std::string> kHeader = {"date", "flow", "production_store", "routing_store", "exchange",
                                          "effective_rainfall"};

// ---- Good runs -------------------------------------------------------------

struct GoodCase {
    // Printed by SCOPED_TRACE when a check fails, to tell which case it was.
    const char* label;
    std::string csv; // input file; dates, rainfall, PE
    double step;
    // X1 to X4 in the order of --params. The fill below holds the two starting fractions,
    // production store first and routing store second.
    std::vector<double> params;
    std::vector<double> fill;
};

// Writes 48 hourly rows from 2003-06-14 00:00 with dates in the YYYYMMDDhhmm form. Missing values
// are written as negative numbers: rainfall at hours 5 and 40, PE in the last four hours.
std::string hourly_csv()
{
    // Date codes, a storm on the second day, and six missing values.
    std::string csv;
    for (int h = 0; h < 48; ++h) {
        char line[64];
        // The storm rises from 2.5 at hour 26 to 20 at hour 33.
        const double rain = h >= 26 && h < 34 ? 2.5 * (h - 25) : (h == 5 || h == 40 ? -1.0 : 0.0);
        const double pe = h % 24 >= 8 && h % 24 < 18 ? 0.25 : (h >= 44 ? -9.99 : 0.0);
        // The day is 14 + h / 24, so hour 26 becomes 200306150200. The minutes are fixed at 00.
        std::snprintf(line, sizeof line, "2003%02d%02d%02d00,%g,%g\n", 6, 14 + h / 24, h % 24, rain, pe);
        csv += line;
    }
    return csv;
}

// The second case has an X4 of 0.2, under the 0.5 named in the help, and a fill above 1. Both
// values reach the program and the direct call unchanged, so the two must treat them alike.
std::vector<GoodCase> good_cases()
{
    const std::string example = read_file(EXAMPLE_CSV);
    return {
        {"example series, demo parameters", example, 24.0, {350, 0, 90, 1.7}, {0.6, 0.7}},
        {"example series, exchange loss, clamped X4 and fill", example, 24.0, {120.5, -2.25, 40, 0.2}, {0, 1.5}},
        {"hourly date codes with missing values", hourly_csv(), 1.0, {220, 0.8, 60, 12.5}, {0.3, 0.5}},
    };
}

// Runs the program on a file, runs c_GR4J in this process on the same numbers and compares the
// results by their bits. This covers the way through text on both sides: options and data read in,
// results written out.
TEST_F(CliTest, Gr4jOutputReadsBackAsTheModelResultsBitForBit)
{
    for (const GoodCase& c : good_cases()) {
        SCOPED_TRACE(c.label);
        write_file(dir / "in.csv", c.csv);
        const Outcome o = orvalis({"gr4j", "in.csv", "--step", orvalis::io::format_number(c.step), "--params",
                                   join(c.params), "--fill", join(c.fill)});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");

        // The model called directly on the same numbers.
        const orvalis::io::DatedSeries in = orvalis::io::parse_dated_series({"in.csv", c.csv}, {"rainfall", "PE"});
        const int n = static_cast<int>(in.dates.size());
        // The case is const, so local copies supply the writable pointers passed to the model, and
        // the case stays as it was.
        std::vector<double> params = c.params, fill = c.fill;
        std::vector<double> R(n), S(n), Q(n), F(n), Pr(n);
        double step = c.step;
        c_GR4J(n, &step, params.data(), in.columns[0].data(), in.columns[1].data(), R.data(), S.data(), Q.data(),
               fill.data(), F.data(), Pr.data());

        const Table t = parse_output(o.out);
        EXPECT_EQ(t.header, kHeader);
        EXPECT_EQ(t.dates, in.dates);
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(t.rows[i].size(), 5u) << "row " << i;
            // The printed order differs from the order of the arguments of c_GR4J, where R comes
            // first. Here flow leads, then the production store S and the routing store R, to
            // match kHeader.
            const double expected[5] = {Q[i], S[i], R[i], F[i], Pr[i]};
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ(bits(t.rows[i][k]), bits(expected[k])) << "row " << i << " column " << kHeader[k + 1];
        }
    }
}

TEST(NumberFormat, ShortestFormReadsBackBitIdentical)
{
    // The values sit at the edges of the format: negative zero, the smallest subnormal 5e-324, the
    // smallest normal number and the largest double. 0.30000000000000004 needs all 17 digits and
    // must not shrink to 0.3.
    const double cases[] = {0.0, -0.0, 0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-7, 123456789.125, 5e-324, 2.2250738585072014e-308,
                            std::numeric_limits<double>::max(), -9.999, 0.30000000000000004};
    for (double x : cases) {
        const std::string text = orvalis::io::format_number(x);
        EXPECT_EQ(bits(std::strtod(text.c_str(), nullptr)), bits(x)) << text;
    }
    // Reading back alone would also accept 0.10000000000000001; these two lines ask for the
    // shortest text.
    EXPECT_EQ(orvalis::io::format_number(0.1), "0.1");
    EXPECT_EQ(orvalis::io::format_number(350.0), "350");
}

// ---- Input forms ------------------------------------------------------------

TEST_F(CliTest, StandardInputFileAndOutputOptionGiveTheSameTable)
{
    const std::string data = "2001-01-01,12.5,0.5\n2001-01-02,0,1.5\n2001-01-03,3.25,2\n";
    write_file(dir / "in.csv", data);
    const std::vector<std::string> params = {"--params", "300,1,80,2.2"};
    // Appends the same parameters to each command, so the runs differ just in where the data come
    // from and how they are written.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), params.begin(), params.end());
        return head;
    };
    const Outcome from_file = orvalis(with({"gr4j", "in.csv"}));
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    // A header and three data rows; without this check, equal but empty tables would pass below.
    EXPECT_EQ(split(from_file.out, '\n').size(), 4u);

    const Outcome absent = orvalis(with({"gr4j"}), data);
    const Outcome dash = orvalis(with({"gr4j", "-"}), data);
    const Outcome header = orvalis(with({"gr4j"}), "date,rainfall,pe\r\n" + data);
    // Holds blank lines, spaces around fields, a plus sign, one CRLF ending and no newline at the
    // end, all of which must read as the plain data do.
    const Outcome blanks = orvalis(with({"gr4j"}), "\n 2001-01-01 , 12.5 ,+0.5\r\n\n2001-01-02,0,1.5\n2001-01-03,3.25,2");
    for (const Outcome* o : {&absent, &dash, &header, &blanks}) {
        EXPECT_EQ(o->status, 0) << o->err;
        EXPECT_EQ(o->out, from_file.out);
    }

    const Outcome to_file = orvalis(with({"gr4j", "in.csv", "--output", "out.csv"}));
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(read_file(dir / "out.csv"), from_file.out);
}

// The rows are 12 hours apart and switch between the two date forms; 2004-03-01 stands for
// midnight. A program that parsed the dates and wrote them anew would give them all one form.
TEST_F(CliTest, DatesAreCopiedAsWrittenInBothForms)
{
    const Outcome o = orvalis({"gr4j", "--step", "12", "--params", "300,0,80,2"},
                              "200402291200,1,0\n2004-03-01,0,1\n200403011200,0,0\n");
    ASSERT_EQ(o.status, 0) << o.err;
    const Table t = parse_output(o.out);
    EXPECT_EQ(t.dates, (std::vector<std::string>{"200402291200", "2004-03-01", "200403011200"}));
}

// Compares a run without --step and --fill with one that spells them out, so a changed default
// shows as a different table.
TEST_F(CliTest, DefaultsAreDailyStepAndFillPointSixPointSeven)
{
    const std::string data = "2001-01-01,12.5,0.5\n2001-01-02,0,1.5\n";
    const Outcome defaults = orvalis({"gr4j", "--params", "300,1,80,2.2"}, data);
    const Outcome explicit_ = orvalis({"gr4j", "--params", "300,1,80,2.2", "--step", "24", "--fill", "0.6,0.7"}, data);
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(defaults.out, explicit_.out);
}

// ---- Bad input ----------------------------------------------------------------

struct BadCase {
    const char* label;
    std::vector<std::string> args; // after "gr4j"
    std::string file;              // contents of in.csv, also given on standard input
    std::string message;           // the whole stderr line, without the newline
};

const std::string kGood = "2001-01-01,1,2\n2001-01-02,3,4\n";

std::vector<BadCase> bad_cases()
{
    const std::vector<std::string> p = {"--params", "350,0,90,1.7"};
    // Puts valid parameters ahead of the case's own arguments, so that the fault under test is the
    // only one. Cases about --params itself do not use it.
    auto args = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), p.begin(), p.end());
        return extra;
    };
    return {
        {"missing PE column", args({"in.csv"}), "date,rain,pe\n2001-01-01,1,2\n2001-01-02,3\n",
         "orvalis gr4j: in.csv:3: missing PE column (expected 3 columns, found 2)"},
        {"missing rainfall column", args({"in.csv"}), "2001-01-01\n",
         "orvalis gr4j: in.csv:1: missing rainfall column (expected 3 columns, found 1)"},
        {"extra column", args({"in.csv"}), "2001-01-01,1,2,3\n",
         "orvalis gr4j: in.csv:1: expected 3 columns, found 4"},
        {"unparsable rainfall", args({"in.csv"}), kGood + "2001-01-03,abc,1\n",
         "orvalis gr4j: in.csv:3: cannot read rainfall 'abc'"},
        {"unparsable PE after a number", args({"in.csv"}), "2001-01-01,1,2.5mm\n",
         "orvalis gr4j: in.csv:1: cannot read PE '2.5mm'"},
        {"empty rainfall field", args({"in.csv"}), "2001-01-01,,2\n", "orvalis gr4j: in.csv:1: cannot read rainfall ''"},
        {"non-finite value", args({"in.csv"}), "2001-01-01,nan,2\n",
         "orvalis gr4j: in.csv:1: cannot read rainfall 'nan'"},
        {"29 February of a common year", args({"in.csv"}), kGood + "\n2001-02-29,1,1\n",
         "orvalis gr4j: in.csv:4: invalid date '2001-02-29' (expected YYYY-MM-DD or YYYYMMDDhhmm)"},
        {"date code with hour 24", args({"in.csv"}), "200101012400,1,1\n",
         "orvalis gr4j: in.csv:1: invalid date '200101012400' (expected YYYY-MM-DD or YYYYMMDDhhmm)"},
        {"date code of 8 digits", args({"in.csv"}), "20010101,1,1\n",
         "orvalis gr4j: in.csv:1: invalid date '20010101' (expected YYYY-MM-DD or YYYYMMDDhhmm)"},
        {"empty file", args({"in.csv"}), "", "orvalis gr4j: in.csv: no data rows"},
        {"header only", args({"in.csv"}), "date,rainfall,pe\n", "orvalis gr4j: in.csv: no data rows"},
        {"bad line on standard input", args({}), kGood + "2001-01-03,1,x\n",
         "orvalis gr4j: <stdin>:3: cannot read PE 'x'"},
        {"three parameters", {"in.csv", "--params", "350,0,90"}, kGood,
         "orvalis gr4j: --params: expected 4 numbers X1,X2,X3,X4, got 3"},
        {"five parameters", {"in.csv", "--params", "350,0,90,1.7,2"}, kGood,
         "orvalis gr4j: --params: expected 4 numbers X1,X2,X3,X4, got 5"},
        {"parameter not a number", {"in.csv", "--params", "350,zero,90,1.7"}, kGood,
         "orvalis gr4j: --params: cannot read 'zero' as a number (expected X1,X2,X3,X4)"},
        {"no parameters", {"in.csv"}, kGood, "orvalis gr4j: --params is required"},
        {"one fill fraction", args({"in.csv", "--fill", "0.5"}), kGood,
         "orvalis gr4j: --fill: expected 2 numbers S,R, got 1"},
        {"step the model rejects", args({"in.csv", "--step", "5"}), kGood,
         "orvalis gr4j: --step 5: a time step below 24 hours must divide the day into whole steps"},
        {"step of zero", args({"in.csv", "--step", "0"}), kGood,
         "orvalis gr4j: --step: the time step must be a positive number of hours, got 0"},
        {"missing file", args({"absent.csv"}), kGood, "orvalis gr4j: absent.csv: cannot open: No such file or directory"},
    };
}

TEST_F(CliTest, BadInputGivesOneLineOnStderrStatusTwoAndNoOutput)
{
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.label);
        write_file(dir / "in.csv", c.file);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "gr4j");
        // The content goes to in.csv and to standard input alike. A case without a file argument
        // reads the latter, and its message then names <stdin>.
        const Outcome o = orvalis(args, c.file);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message + "\n");
    }
}

TEST_F(CliTest, BadInputAfterManyGoodRowsStillWritesNothing)
{
    std::string data = read_file(EXAMPLE_CSV);
    data += "2006-01-01,1,\n";
    const Outcome o = orvalis({"gr4j", "--params", "350,0,90,1.7", "--output", "out.csv"}, data);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "orvalis gr4j: <stdin>:1828: cannot read PE ''\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

// ---- Help, version, demo ------------------------------------------------------

TEST_F(CliTest, HelpListsSubcommandsAndDocumentsTheInput)
{
    const Outcome top = orvalis({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("gr4j"), std::string::npos);
    EXPECT_NE(top.out.find("demo"), std::string::npos);

    const Outcome gr4j = orvalis({"gr4j", "--help"});
    EXPECT_EQ(gr4j.status, 0);
    for (const char* word : {"YYYY-MM-DD", "YYYYMMDDhhmm", "negative value is missing", "unit of the rainfall",
                             "0.5 <= X4 <= 495", "default 0.6,0.7", "default 24"})
        EXPECT_NE(gr4j.out.find(word), std::string::npos) << word;

    const Outcome version = orvalis({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the version itself open.
    EXPECT_EQ(version.out.rfind("orvalis ", 0), 0u) << version.out;

    // Without a subcommand the status is 2, as for bad input, and standard output stays empty.
    const Outcome none = orvalis({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
}

TEST_F(CliTest, GeneratorReproducesTheCommittedExample)
{
    const Outcome o = run_program(MAKE_SYNTHETIC_PROGRAM, {});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string committed = read_file(EXAMPLE_CSV);
    // An empty committed file would equal the output of a generator that printed nothing, so that
    // is ruled out first.
    ASSERT_FALSE(committed.empty());
    // A plain truth check keeps a failure to this one hint; EXPECT_EQ would print both texts,
    // which run to more than 1800 lines.
    EXPECT_TRUE(o.out == committed) << "regenerate examples/synthetic-daily.csv (see examples/README.md)";
}

TEST_F(CliTest, GeneratorReproducesTheCommittedMountainCatchment)
{
    // The generator takes no arguments and writes to standard output, so its result can be
    // compared byte for byte with the committed file.
    const Outcome o = run_program(MAKE_MOUNTAIN_PROGRAM, {});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string committed = read_file(MOUNTAIN_CSV);
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(o.out == committed) << "regenerate examples/mountain-daily.csv (see examples/README.md)";
}

} // namespace
