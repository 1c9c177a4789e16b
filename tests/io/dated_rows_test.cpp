// The rows of a dated series read by the simulation subcommands' reader
// (DatedReader) and by the reader of observed series (ObservedScan, for
// evaluate, calibrate and report) under the same rules: the same rows and
// the same first refusal, word for word, for the same forcing lines.
#include "io/dated_rows.h"
#include "io/error.h"
#include "io/observed_series.h"
#include "io/series_io.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cli_fixture;
using namespace orvalis::io;

namespace {

// Gives the same forcing lines to two readers and compares what they return. read_dated walks a
// DatedReader over text in memory and catches the refusal as an Error, while read_observed runs an
// ObservedScan over a file and gets the refusal back as text. Both end as a Read: the rows
// accepted so far and the message, empty if nothing was refused, so the place where reading
// stopped is compared too. The remaining tests pin down the header rule of the observed reader and
// the forms a single flow may take.
struct Row {
    std::int64_t minutes;
    bool code_form; // written YYYYMMDDhhmm
    std::uint64_t line;
    double rainfall, pe;
    bool operator==(const Row& o) const
    {
        // NaN is unequal to itself, so without the second test two identical rows with a missing
        // value would count as different.
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        return minutes == o.minutes && code_form == o.code_form && line == o.line && same(rainfall, o.rainfall) && same(pe, o.pe);
    }
};

struct Read {
    std::vector<Row> rows;
    std::string refusal;
};

Read read_dated(const std::string& source, const std::string& text, const CalendarStep& step)
{
    Read r;
    try {
        const InputText input{source, text}; // held while it is read
        DatedReader reader(input, {"rainfall", "PE"}, step);
        while (reader.next())
            r.rows.push_back({minutes_of(instant_of(reader.date())), reader.date().size() != 10, reader.filled() ? 0 : reader.line(),
                              reader.value(0), reader.value(1)});
    } catch (const Error& e) {
        // The rows pushed before the throw stay in r and are returned with the message.
        r.refusal = e.what();
    }
    return r;
}

// Flows are appended to observed, one per row, so a caller that reads a second series has to clear
// the vector first.
Read read_observed(const std::string& file, const CalendarStep& step, std::vector<double>* observed)
{
    Read r;
    ObservedScan scan(file, true, step);
    r.refusal = scan.scan([&](const ObservedRow& o) {
        r.rows.push_back({o.minutes, o.code_form, o.line, o.rainfall, o.pe});
        observed->push_back(o.observed);
    });
    return r;
}

TEST_F(CliTest, ObservedSeriesAndSimulationInputsKeepOneRuleForTheirForcing)
{
    // With true as second argument missing steps are filled in; with false a gap is refused.
    const CalendarStep daily = calendar_step(24.0, false), filled = calendar_step(24.0, true),
                       hourly = calendar_step(1.0, false);
    // No expected rows or messages are given, as only agreement between the readers is tested. In
    // the filled case, lines for 1, 3, 4 and 7 January stand for seven rows, with the 2nd, 5th and
    // 6th filled in.
    const struct {
        const char* label;
        std::vector<std::string> lines; // 'date,rainfall,PE' or blank
        CalendarStep step;
    } cases[] = {
        {"a header, blanks and tabs, CRLF ends",
         {"date,rainfall,PE", "", " 2001-01-01 ,\t1.5, 0.3", "2001-01-02,0,0.4\r", "  "}, daily},
        {"no header", {"2001-01-01,1.5,0.3", "2001-01-02,0,0.4"}, daily},
        {"a header starting with a digit is a data line", {"1date,rainfall,PE", "2001-01-01,1,0.3"}, daily},
        {"header only", {"date,rainfall,PE", ""}, daily},
        {"a day that is not in the calendar", {"2001-01-01,1,0.3", "2001-02-30,1,0.3"}, daily},
        {"a date code past the hour", {"200101010000,1,0.3", "200101011260,1,0.3"}, hourly},
        {"a date not written in either form", {"2001-01-01,1,0.3", "2001-1-02,1,0.3"}, daily},
        {"rainfall that is no number", {"2001-01-01,1,0.3", "2001-01-02,abc,0.3"}, daily},
        {"PE beyond the largest double", {"2001-01-01,1,0.3", "2001-01-02,1,1e999"}, daily},
        {"reversed dates", {"2001-01-02,1,0.3", "2001-01-01,1,0.3"}, daily},
        {"a date twice", {"2001-01-01,1,0.3", "2001-01-01,1,0.3"}, daily},
        {"a gap refused", {"2001-01-01,1,0.3", "2001-01-04,1,0.3"}, daily},
        {"two gaps filled, day forms and date codes",
         {"2001-01-01,1,0.3", "2001-01-03,2,0.4", "200101040000,3,0.5", "200101070000,4,0.6"}, filled},
        {"hours not a whole number of steps apart", {"200101010000,1,0.3", "200101010130,1,0.3"}, hourly},
        {"the first refusal only", {"2001-01-01,1,0.3", "2001-01-01,x,0.3", "2001-13-01,1,0.3"}, daily},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string forcing, observed_text;
        std::vector<double> flows;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const std::string& l = c.lines[i];
            // Blank lines are copied without a flow, so that they stay blank and both texts keep
            // the same line numbers, which the refusals quote.
            const bool blank = l.find_first_not_of(" \t\r") == std::string::npos;
            forcing += l + "\n";
            // The observed flow as the last field: a number, or NA every
            // third line (a missing flow).
            std::string flow = i % 3 == 2 ? "NA" : std::to_string(i) + ".5";
            // The flow goes in before a carriage return, so the line keeps its CRLF end:
            // "2001-01-02,0,0.4\r" at index 3 becomes "2001-01-02,0,0.4,3.5\r\n". A header gets a
            // fourth field in the same way.
            const std::size_t cr = l.find('\r');
            observed_text += blank ? l + "\n" : l.substr(0, cr) + "," + flow + (cr == std::string::npos ? "\n" : "\r\n");
        }
        const std::string file = (dir / "in.csv").string();
        write_file(file, observed_text);
        // The text in memory is given the file's name as its source, so that both refusals begin
        // alike and can be compared word for word.
        const Read dated = read_dated(file, forcing, c.step);
        std::vector<double> observed;
        const Read scanned = read_observed(file, c.step, &observed);
        EXPECT_EQ(scanned.refusal, dated.refusal);
        EXPECT_TRUE(scanned.rows == dated.rows) << scanned.rows.size() << " rows against " << dated.rows.size();
    }
}

TEST_F(CliTest, AnObservedSeriesHeaderIsItsFirstNonBlankLineWhole)
{
    // A first line whose forcing fields are blank is still the header; the
    // line after it is a data line, refused as one, and no flow is paired
    // with the forcing of another line.
    write_file(dir / "bad.csv", " ,observed\nx2001-01-01,1,0.3,0.25\n2001-01-02,2,0.4,0.5\n");
    std::vector<double> observed;
    const Read bad = read_observed((dir / "bad.csv").string(), calendar_step(24.0, false), &observed);
    EXPECT_EQ(bad.refusal, (dir / "bad.csv").string()
                               + ":2: invalid date 'x2001-01-01' (expected YYYY-MM-DD or YYYYMMDDhhmm)");

    write_file(dir / "good.csv", " ,observed\n2001-01-01,1,0.3,0.25\n2001-01-02,2,0.4,NA\n2001-01-03,3,0.5,0.75\n");
    observed.clear();
    const Read good = read_observed((dir / "good.csv").string(), calendar_step(24.0, false), &observed);
    EXPECT_EQ(good.refusal, "");
    ASSERT_EQ(good.rows.size(), 3u);
    EXPECT_EQ(good.rows[0].line, 2u);
    EXPECT_EQ(good.rows[2].rainfall, 3.0);
    ASSERT_EQ(observed.size(), 3u);
    EXPECT_EQ(observed[0], 0.25);
    EXPECT_TRUE(std::isnan(observed[1]));
    EXPECT_EQ(observed[2], 0.75);
}

TEST(ObservedFlow, MissingFormsAndNumbers)
{
    // A missing flow is a successful read that gives NaN, while a refused field returns false.
    // Empty, NA and NaN in any of these spellings are missing, and so is the negative -0.5.
    // 1e-400, below the smallest double, reads as 0, but 1e999 is refused.
    const struct {
        const char* field;
        bool read;
        double value; // NaN for a missing flow
    } cases[] = {
        {"", true, NAN},     {"NA", true, NAN},    {"na", true, NAN},  {"nAn", true, NAN},
        {"-0.5", true, NAN}, {"0", true, 0.0},     {"+1.25", true, 1.25}, {"1e-400", true, 0.0},
        {"N/A", false, 0.0}, {"inf", false, 0.0},  {"1e999", false, 0.0}, {"0.5x", false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // No case expects -7, so a reader that returned true without writing the value would be
        // noticed.
        double v = -7.0;
        ASSERT_EQ(read_observed_flow(c.field, &v), c.read);
        // After a refusal the value is not looked at, so nothing is promised about it.
        if (c.read) {
            EXPECT_TRUE(std::isnan(c.value) ? std::isnan(v) : v == c.value) << v;
        }
    }
}

} // namespace
