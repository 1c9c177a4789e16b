// The calendar of dated series on the command line: dates that do not
// increase, steps shorter than the time step and gaps are refused naming
// the line and both dates, in every subcommand that reads a dated series;
// --fill-gaps fills a gap with rows of missing values, which run as the
// file with those rows written as missing values runs.
#include "io/rain_table.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

using namespace cli_fixture;
using Json = nlohmann::ordered_json;
using orvalis::io::format_number;

namespace {

// Each test writes small CSV files in the fixture's directory, runs a subcommand on them and
// compares the exit status, standard error and standard output. The refusal tests cross a list of
// readers with a list of calendars, series_csv() giving each reader the columns it expects. The
// filling tests run a series with gaps under --fill-gaps and compare it with the same series whose
// missing rows are written out, or check the dates the result covers. Runs share the name in.csv,
// so a file must be written just before the run that reads it.
const char* const kTemps = "1,2,6,9,14,17,20,19,15,10,5,2";

// A subcommand reading a dated series: its arguments (the input in.csv),
// its header line and how many values follow the date, whether it has a
// time step (a daily one here).
struct Reader {
    const char* label;
    std::vector<std::string> args;
    const char* header;
    // Must agree with the header: series_csv() writes this many numbers after the date.
    int values;
    // Picks the expected message in the first test: with a daily step, gaps and short steps are
    // faults; without one, only dates that do not increase are.
    bool daily;
};

// The args name in.csv, which the test has to write first, and args[0] is the subcommand that
// command_of() puts in front of the messages. The three readers marked false take rows at any
// spacing. The two report readers write page.html, whose absence is checked after a refusal.
const std::vector<Reader>& daily_readers()
{
    static const std::vector<Reader> readers = {
        {"gr4j", {"gr4j", "--params", "350,0,90,1.7", "in.csv"}, "date,rainfall,pe", 2, true},
        {"gr4j, PE from the site", {"gr4j", "--params", "350,0,90,1.7", "--lat-deg", "46", "--temps", kTemps, "in.csv"},
         "date,rainfall", 1, true},
        {"gr4j, PE of a whole run", {"gr4j", "--params", "350,0,90,1.7", "--lat-deg", "46", "--temps", kTemps,
                                     "--trace", "in.csv"}, "date,rainfall", 1, true},
        {"gr2m at a daily step", {"gr2m", "--params", "400,0.9", "--step", "24", "in.csv"}, "date,rainfall,pe", 2, true},
        {"evaluate", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "--warmup", "none", "in.csv"},
         "date,rainfall,pe,observed", 3, true},
        {"calibrate", {"calibrate", "gr4j", "--warmup", "none", "--max-runs", "20", "in.csv"},
         "date,rainfall,pe,observed", 3, true},
        {"report", {"report", "gr4j", "--params", "350,0,90,1.7", "--warmup", "none", "-o", "page.html", "in.csv"},
         "date,rainfall,pe,observed", 3, true},
        {"report of a run", {"report", "gr4j", "--from-run", "--warmup", "none", "-o", "page.html", "in.csv"},
         "date,flow,observed", 2, true},
        {"genepar", {"genepar", "in.csv"}, "date,rainfall", 1, true},
        {"propag", {"propag", "--mode", "11", "--lag", "1", "--store", "2", "in.csv"}, "date,inflow", 1, false},
        {"corrige", {"corrige", "--mode", "1", "in.csv"}, "date,value", 1, false},
        {"areg", {"areg", "--coefs", "0.5,0.3,0.1", "--leads", "2", "in.csv"}, "date,value", 1, false},
    };
    return readers;
}

// The CSV of rows dated dates, values varying from row to row.
std::string series_csv(const Reader& r, const std::vector<std::string>& dates)
{
    std::string csv = std::string(r.header) + "\n";
    for (std::size_t i = 0; i < dates.size(); ++i) {
        csv += dates[i];
        // The values run from 0.5 to 10.5, never zero or negative. The first row starts with 0.5
        // and 3.5, the second with 7.5 and 10.5.
        for (int v = 0; v < r.values; ++v)
            csv += "," + format_number(0.5 + static_cast<double>((i * 7 + v * 3) % 11));
        csv += "\n";
    }
    return csv;
}

// Consecutive days of January 2001, from the given day on: days_from(6, 3) gives 2001-01-06,
// 2001-01-07 and 2001-01-08.
std::vector<std::string> days_from(int day, int count)
{
    return calendar_dates({2001, 1, day, 0, 0}, 24.0, count);
}

// Joins two runs of dates, which is how a gap is made: days_from(1, 3) + days_from(6, 3) leaves
// out the 4th and the 5th. The first operand is taken by value, so the caller's list is not
// changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first word of a subcommand's messages.
std::string command_of(const Reader& r)
{
    return "orvalis " + r.args[0] + ": ";
}

} // namespace

TEST_F(CliTest, CalendarsThatAreNotOneAreRefusedNamingTheLineAndBothDates)
{
    // What the shuffled dates give without a time step: the jump from the 2nd to the 4th is no
    // fault there, so the first one met is the 3rd after the 4th, one line further down.
    const std::string not_after_04 = "5: date 2001-01-03 is not after 2001-01-04 on line 4";
    const struct {
        const char* label;
        std::vector<std::string> dates;
        std::string message;      // after "in.csv:", at a daily step
        std::string without_step; // the same without a time step, "" when taken
    } cases[] = {
        {"reversed", {"2001-01-03", "2001-01-02", "2001-01-01"},
         "3: date 2001-01-02 is not after 2001-01-03 on line 2", "3: date 2001-01-02 is not after 2001-01-03 on line 2"},
        // The first fault met is the day skipped, at a daily step.
        {"shuffled", {"2001-01-01", "2001-01-02", "2001-01-04", "2001-01-03", "2001-01-05"},
         "4: date 2001-01-04 is 2 days after 2001-01-02 on line 3, a gap of 1 missing step of 1 day "
         "(--fill-gaps fills it with missing values)",
         not_after_04},
        {"a day twice, with other values", {"2001-01-01", "2001-01-02", "2001-01-02", "2001-01-03"},
         "4: date 2001-01-02 is not after 2001-01-02 on line 3", "4: date 2001-01-02 is not after 2001-01-02 on line 3"},
        {"the same day in both forms", {"2001-01-01", "200101020000", "2001-01-02"},
         "4: date 2001-01-02 is not after 200101020000 on line 3",
         "4: date 2001-01-02 is not after 200101020000 on line 3"},
        {"12-hour rows", calendar_dates({2001, 1, 1, 0, 0}, 12.0, 4),
         "3: date 200101011200 is 12 hours after 200101010000 on line 2, less than the time step of 1 day", ""},
        {"30 hours apart", {"200101010000", "200101020600", "200101030600"},
         "3: date 200101020600 is 30 hours after 200101010000 on line 2, not a whole number of time steps of 1 day",
         ""},
        {"a 100-day gap", days_from(1, 5) + calendar_dates({2001, 4, 15, 0, 0}, 24.0, 3),
         "7: date 2001-04-15 is 100 days after 2001-01-05 on line 6, a gap of 99 missing steps of 1 day "
         "(--fill-gaps fills it with missing values)",
         ""},
    };
    for (const Reader& r : daily_readers()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r.label) + ", " + c.label);
            write_file(dir / "in.csv", series_csv(r, c.dates));
            const Outcome o = orvalis(r.args);
            const std::string& message = r.daily ? c.message : c.without_step;
            // An empty text means the calendar is taken. Only without_step is ever empty, so this
            // branch is reached by the readers without a time step alone.
            if (message.empty()) {
                EXPECT_EQ(o.status, 0) << o.err;
                continue;
            }
            EXPECT_EQ(o.status, 2);
            // The whole of standard error is compared, so a refusal gives one message, for the
            // first fault, and nothing after it.
            EXPECT_EQ(o.err, command_of(r) + "in.csv:" + message + "\n");
            EXPECT_EQ(o.out, "");
            // Every calendar is refused at a daily step and both report readers have one, so no
            // run of this test may leave a page; one written by mistake would also fail the cases
            // after it.
            EXPECT_FALSE(fs::exists(dir / "page.html"));
        }
    }
}

// At a monthly step the spacing is counted in calendar months, not in days. The dates 2001-01-01,
// 2001-02-15, 2001-03-01 and 2001-04-30 are 45, 14 and 60 days apart and still make four
// consecutive months.
TEST_F(CliTest, MonthlySeriesKeepCalendarMonths)
{
    const std::vector<Reader> readers = {
        {"gr2m", {"gr2m", "--params", "400,0.9", "in.csv"}, "date,rainfall,pe", 2, true},
        {"gr2m, PE totals of the site", {"gr2m", "--params", "400,0.9", "--lat-deg", "46", "--temps", kTemps, "in.csv"},
         "date,rainfall", 1, true},
        {"evaluate", {"evaluate", "gr2m", "--params", "400,0.9", "--warmup", "none", "in.csv"},
         "date,rainfall,pe,observed", 3, true},
        {"calibrate", {"calibrate", "gr2m", "--warmup", "none", "--max-runs", "20", "in.csv"},
         "date,rainfall,pe,observed", 3, true},
    };
    // An empty message again means the series is taken. The order of the dates and the month are
    // separate checks: 2001-02-15 does come after 2001-02-01 and is refused for falling in the
    // same month, while 2001-01-01 after 2001-02-01 is refused as going back.
    const struct {
        const char* label;
        std::vector<std::string> dates;
        std::string message;
    } cases[] = {
        {"months of different lengths, dated on their last day", {"2001-01-31", "2001-02-28", "2001-03-31"}, ""},
        {"months dated on any day", {"2001-01-01", "2001-02-15", "2001-03-01", "2001-04-30"}, ""},
        {"a skipped month", {"2001-01-01", "2001-02-01", "2001-04-01"},
         "4: date 2001-04-01 is 2 months after 2001-02-01 on line 3, a gap of 1 missing step of one month "
         "(--fill-gaps fills it with missing values)"},
        {"twice in a month", {"2001-01-01", "2001-02-01", "2001-02-15"},
         "4: date 2001-02-15 is in the same month as 2001-02-01 on line 3, less than the time step of one month"},
        {"daily rows", days_from(1, 3), "3: date 2001-01-02 is in the same month as 2001-01-01 on line 2, "
                                        "less than the time step of one month"},
        {"a month back", {"2001-02-01", "2001-01-01"}, "3: date 2001-01-01 is not after 2001-02-01 on line 2"},
    };
    // Each case runs with every reader, so the rule is the same whether PE is read from the file
    // or computed from the site, and whether the model is run, evaluated or calibrated.
    for (const Reader& r : readers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r.label) + ", " + c.label);
            write_file(dir / "in.csv", series_csv(r, c.dates));
            const Outcome o = orvalis(r.args);
            if (c.message.empty()) {
                EXPECT_EQ(o.status, 0) << o.err;
                continue;
            }
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(o.err, command_of(r) + "in.csv:" + c.message + "\n");
            EXPECT_EQ(o.out, "");
        }
    }
}

TEST_F(CliTest, FilledGapsRunAsTheFileWithTheMissingRowsGivenAsMissingValues)
{
    // A series with gaps, and the same series with a row of missing values
    // (rainfall and PE -1, no observed flow) at each missing stamp.
    struct Row {
        std::string date;
        bool missing;
    };
    // Marks the rows whose index is in missing. The dates are those of the complete series, so the
    // missing rows keep their stamps and can either be left out or written.
    const auto rows_of = [](const std::vector<std::string>& dates, const std::vector<std::size_t>& missing) {
        std::vector<Row> rows;
        for (std::size_t i = 0; i < dates.size(); ++i) {
            bool gap = false;
            for (std::size_t m : missing)
                gap = gap || m == i;
            rows.push_back({dates[i], gap});
        }
        return rows;
    };
    // Writes either file of a comparison: without the missing rows, for --fill-gaps to fill, or
    // with them as missing values.
    const auto csv_of = [](const std::vector<Row>& rows, const char* header, int values, bool with_missing) {
        std::string csv = std::string(header) + "\n";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A row is skipped but its index is still counted, and the values depend on the index
            // alone. The rows present are therefore identical in both files, and any difference in
            // the results comes from the filling.
            if (rows[i].missing && !with_missing)
                continue;
            csv += rows[i].date;
            for (int v = 0; v < values; ++v) {
                // The third value is the observed flow, present only under headers with three
                // columns after the date. Its missing mark is NA, where rainfall and PE take -1.
                const bool observed = v == 2;
                if (rows[i].missing)
                    csv += observed ? ",NA" : ",-1";
                else
                    csv += "," + format_number(observed ? 0.2 + static_cast<double>(i % 13) / 10.0
                                                        : static_cast<double>((i * 7 + v * 3) % 11));
            }
            csv += "\n";
        }
        return csv;
    };
    // Hourly rows with one stamp missing on each side of the boundary of
    // the model's blocks of 16384 rows, and a gap of three rows later on.
    const std::vector<Row> hourly =
        rows_of(calendar_dates({2001, 1, 1, 0, 0}, 1.0, 40000), {16383, 16384, 30000, 30001, 30002});
    // Rows 100 to 102 make one gap and row 300 another: 4 steps in 2 gaps. In the hourly series,
    // rows 16383 and 16384 are neighbours and so count as a single gap, which gives 5 steps in 2
    // gaps.
    const std::vector<Row> daily = rows_of(calendar_dates({2001, 1, 1, 0, 0}, 24.0, 500), {100, 101, 102, 300});
    // Left out are February, then May and June: 3 steps in 2 gaps. The row before the second gap
    // is dated 2001-04-30 while the missing ones are 2001-05-31 and 2001-06-30, so the last day of
    // the month has to be followed, not the number 30.
    const std::vector<Row> monthly = rows_of(
        {"2001-01-31", "2001-02-28", "2001-03-31", "2001-04-30", "2001-05-31", "2001-06-30", "2001-07-31"}, {1, 4, 5});
    // Months dated on the 28th, February's last day among them.
    const std::vector<Row> on_the_28th = rows_of({"2001-01-28", "2001-02-28", "2001-03-28", "2001-04-28"}, {2});
    // In the series dated on the 28th, the row before the gap, 2001-02-28, could be read as a
    // month's last day; the missing row is 2001-03-28 all the same, not 2001-03-31.
    const struct {
        const char* label;
        std::vector<std::string> args;
        // Points at the series above, which outlive this table, so the 40000 hourly rows are not
        // copied into it.
        const std::vector<Row>* rows;
        const char* header;
        int values;
        std::string filled; // the line on standard error
    } cases[] = {
        {"gr4j hourly, gaps on a block boundary", {"gr4j", "--step", "1", "--params", "350,0,90,30", "in.csv"},
         &hourly, "date,rainfall,pe", 2, "in.csv: filled 5 missing steps in 2 gaps\n"},
        {"gr4j daily", {"gr4j", "--params", "350,0,90,1.7", "in.csv"}, &daily, "date,rainfall,pe", 2,
         "in.csv: filled 4 missing steps in 2 gaps\n"},
        {"gr4j, PE from the site", {"gr4j", "--params", "350,0,90,1.7", "--lat-deg", "46", "--temps", kTemps, "in.csv"},
         &daily, "date,rainfall", 1, "in.csv: filled 4 missing steps in 2 gaps\n"},
        {"gr2m, months dated on their last day", {"gr2m", "--params", "400,0.9", "in.csv"}, &monthly,
         "date,rainfall,pe", 2, "in.csv: filled 3 missing steps in 2 gaps\n"},
        {"gr2m, months dated on the 28th", {"gr2m", "--params", "400,0.9", "in.csv"}, &on_the_28th,
         "date,rainfall,pe", 2, "in.csv: filled 1 missing step in 1 gap\n"},
        {"evaluate", {"evaluate", "gr4j", "--params", "350,0,90,1.7", "--transform", "sqrt", "in.csv"}, &daily,
         "date,rainfall,pe,observed", 3, "in.csv: filled 4 missing steps in 2 gaps\n"},
        {"calibrate", {"calibrate", "gr4j", "--max-runs", "30", "--warmup", "2001-01-01:2001-03-01", "in.csv"}, &daily,
         "date,rainfall,pe,observed", 3, "in.csv: filled 4 missing steps in 2 gaps\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(dir / "in.csv", csv_of(*c.rows, c.header, c.values, false));
        std::vector<std::string> fill_args = c.args;
        // The option comes after the file name here and before it in the genepar run below; both
        // orders are accepted.
        fill_args.push_back("--fill-gaps");
        const Outcome filled = orvalis(fill_args);
        // Overwrites the file of the first run, which has finished by then. Both runs thus read
        // the same file name and differ only in the rows and the option.
        write_file(dir / "in.csv", csv_of(*c.rows, c.header, c.values, true));
        const Outcome whole = orvalis(c.args);
        ASSERT_EQ(filled.status, 0) << filled.err;
        ASSERT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(filled.err, c.filled);
        // Rows written as missing values are not gaps: without the option the file is taken and
        // nothing is reported.
        EXPECT_EQ(whole.err, "");
        // The outputs of the model runs have to be equal to the byte; those of evaluate and
        // calibrate are JSON with one more member when gaps were filled, handled below.
        if (c.args[0] != "evaluate" && c.args[0] != "calibrate") {
            // Compared as a truth value, so that a failure does not print two whole outputs, 40000
            // rows long in the hourly case.
            EXPECT_TRUE(filled.out == whole.out);
            continue;
        }
        // The JSON of the filled series says what was filled; the rest is
        // that of the whole series.
        Json j = Json::parse(filled.out);
        // The numbers can be fixed because the evaluate and calibrate cases all use the daily
        // series.
        EXPECT_EQ(j["filled"], Json::parse(R"({"steps":4,"gaps":2})"));
        j.erase("filled");
        // The text can be compared because ordered_json keeps the members in the order they were
        // read; a type that sorts its keys would write them differently.
        EXPECT_EQ(j.dump() + "\n", whole.out);
    }

    // The rain generator leaves out an amount that is not a number, where it
    // takes a negative one into its mean: a missing day is NaN to it.
    write_file(dir / "in.csv", csv_of(daily, "date,rainfall", 1, false));
    // Reads the daily series with its gaps left out; the expected table is built from the routine,
    // called directly on the complete series.
    const Outcome table = orvalis({"genepar", "--fill-gaps", "in.csv"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "in.csv: filled 4 missing steps in 2 gaps\n");
    std::vector<double> rain;
    // The formula of csv_of for its first column, so that the days present have the amounts
    // written in the file: 0, 7, 3, 10 and so on. The missing days are NaN and not the -1 used in
    // the model runs.
    for (std::size_t i = 0; i < daily.size(); ++i)
        rain.push_back(daily[i].missing ? std::nan("") : static_cast<double>((i * 7) % 11));
    std::vector<double> expected(56);
    // The start date as a number in the form year, month, day, hour, minute: 1 January 2001 at
    // 00:00, the first date of the daily series.
    const double start = 200101010000.0;
    c_GENEPAR(static_cast<int>(rain.size()), &start, rain.data(), expected.data());
    EXPECT_EQ(table.out, orvalis::io::rain_table_csv(expected));
}

// Both files have the same gap, the 4th and the 5th of January, so their rows still pair up date
// by date.
TEST_F(CliTest, PeFileGapsAreFilledAsTheRainfallGaps)
{
    const std::vector<std::string> dates = days_from(1, 3) + days_from(6, 3);
    std::string rain = "date,rainfall\n", pe = "date,pe\n";
    for (std::size_t i = 0; i < dates.size(); ++i) {
        rain += dates[i] + "," + format_number(static_cast<double>(i)) + "\n";
        pe += dates[i] + ",0.5\n";
    }
    write_file(dir / "rain.csv", rain);
    write_file(dir / "pe.csv", pe);
    const std::vector<std::string> args = {"gr4j", "--params", "350,0,90,1.7", "--pe-from", "pe.csv", "rain.csv"};
    const Outcome refused = orvalis(args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "orvalis gr4j: rain.csv:5: date 2001-01-06 is 3 days after 2001-01-03 on line 4, a gap of "
                           "2 missing steps of 1 day (--fill-gaps fills it with missing values)\n");
    std::vector<std::string> fill_args = args;
    fill_args.push_back("--fill-gaps");
    const Outcome filled = orvalis(fill_args);
    ASSERT_EQ(filled.status, 0) << filled.err;
    // One line for the rainfall file only, although the gap in pe.csv had to be filled as well.
    EXPECT_EQ(filled.err, "rain.csv: filled 2 missing steps in 1 gap\n");
    // The six rows given become eight, one for each day from the 1st to the 8th.
    EXPECT_EQ(parse_output(filled.out).dates, days_from(1, 8));
}

TEST_F(CliTest, GeneparWithStartTakesTheRowsAsItsDaysButNotDatesThatGoBack)
{
    write_file(dir / "in.csv", "2001-01-01,1\n2001-01-05,0\n2001-01-02,3\n");
    const Outcome back = orvalis({"genepar", "--start", "2001-01-01", "in.csv"});
    EXPECT_EQ(back.status, 2);
    EXPECT_EQ(back.err, "orvalis genepar: in.csv:3: date 2001-01-02 is not after 2001-01-05 on line 2\n");
    // The file still holds the date that goes back, yet the message is about the two options:
    // their conflict is refused first.
    const Outcome both = orvalis({"genepar", "--start", "2001-01-01", "--fill-gaps", "in.csv"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "orvalis genepar: --fill-gaps: with --start the rows are the days from that date, their "
                        "dates not compared; give one of the two\n");
}

// The warm-up and the period cover only the 5th to the 9th and the 10th to the 20th, while the
// subtitle must give the first and last dates of the file, 1 to 31 January.
TEST_F(CliTest, ReportSubtitleGivesTheFilesSpan)
{
    std::string csv = "date,rainfall,pe,observed\n";
    const std::vector<std::string> dates = days_from(1, 31);
    for (std::size_t i = 0; i < dates.size(); ++i)
        csv += dates[i] + ",2,1," + format_number(1.0 + static_cast<double>(i % 5)) + "\n";
    write_file(dir / "in.csv", csv);
    const Outcome o = orvalis({"report", "gr4j", "--params", "350,0,90,1.7", "--warmup", "2001-01-05:2001-01-09",
                               "--period", "2001-01-10:2001-01-20", "-o", "page.html", "in.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string page = read_file(dir / "page.html");
    EXPECT_NE(page.find("GR4J, 2001-01-01 to 2001-01-31, time step 24 h"), std::string::npos);
}

TEST_F(CliTest, ReportOfARunFillsItsGapsWhenAsked)
{
    std::string csv = "date,flow,observed\n";
    const std::vector<std::string> dates = days_from(1, 10) + days_from(15, 10);
    for (std::size_t i = 0; i < dates.size(); ++i)
        csv += dates[i] + "," + format_number(1.0 + static_cast<double>(i % 4)) + ",2\n";
    write_file(dir / "in.csv", csv);
    const std::vector<std::string> args = {"report", "gr4j", "--from-run", "--warmup", "none", "-o", "page.html",
                                           "in.csv"};
    const Outcome refused = orvalis(args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "orvalis report: in.csv:12: date 2001-01-15 is 5 days after 2001-01-10 on line 11, a gap "
                           "of 4 missing steps of 1 day (--fill-gaps fills it with missing values)\n");
    // Checked before the second run, which does write the page.
    EXPECT_FALSE(fs::exists(dir / "page.html"));
    std::vector<std::string> fill_args = args;
    fill_args.push_back("--fill-gaps");
    const Outcome filled = orvalis(fill_args);
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_EQ(filled.err, "in.csv: filled 4 missing steps in 1 gap\n");
    // The page has to count the filled rows too: 20 rows read and 4 filled make the 24 days from
    // the 1st to the 24th.
    const std::string page = read_file(dir / "page.html");
    EXPECT_NE(page.find("GR4J, 2001-01-01 to 2001-01-24, time step 24 h"), std::string::npos);
    EXPECT_NE(page.find("2001-01-01 to 2001-01-24 (24 rows)"), std::string::npos);
}
