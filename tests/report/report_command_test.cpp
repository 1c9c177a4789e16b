// orvalis report, calibrate --report and the demo's page, run as a user
// runs them: the page holds what evaluate and calibrate say, and bad input
// writes no page.
#include "tests/support/cli_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace cli_fixture;

// Adds a three-year data set to the command line fixture. The observed flows come from running the
// model itself, so they are built by a member that can call the fixture's command runner.
class ReportTest : public CliTest {
protected:
    // Daily rows 'date,rainfall,PE,observed' of three years: the observed
    // flow a GR4J run of the same forcing, with gaps.
    std::string csv();
};

// Builds the forcing, runs the model on it and appends each day's flow as that day's observation.
// Nothing in it is random, so repeated calls must give the same text; BadInputWritesNoPage
// compares a file with a fresh call.
std::string ReportTest::csv()
{
    std::string forcing = "date,rainfall,PE\n";
    std::vector<std::string> dates;
    // 1095 is 3 times 365, and none of 2001 to 2003 is a leap year, so plain division gives the
    // year and the day. Day 400 is day 35 of 2002; taking off January's 31 leaves 4, hence
    // 2002-02-05.
    for (int d = 0; d < 1095; ++d) {
        const int year = 2001 + d / 365, day = d % 365;
        int month = 1, left = day;
        const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The increment takes effect after the length is looked up, so the current month's days
        // are taken off before moving on. The day is at most 364 and the lengths add up to 365, so
        // the month stops at 12 at the latest.
        while (left >= lengths[month - 1])
            left -= lengths[month++ - 1];
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, left + 1);
        dates.emplace_back(date);
        // Every fifth day is wet with 12 to 18, other multiples of three bring 2.5, and the rest
        // are dry: day 10 gets 12 + 3 = 15, day 9 gets 2.5 and day 7 nothing.
        const double rain = d % 5 == 0 ? 12.0 + d % 7 : d % 3 == 0 ? 2.5 : 0.0;
        // A yearly wave between 0.5 and 3.5, rounded to two decimals when written.
        const double pe = 2.0 + 1.5 * std::sin(6.2831853 * (day - 100) / 365.0);
        forcing += std::string(date) + "," + orvalis::io::format_number(rain) + "," + orvalis::io::format_number(std::round(pe * 100) / 100) + "\n";
    }
    // The tests below run other parameters than these, so their simulated flows differ from the
    // observed ones.
    const Outcome flow = orvalis({"gr4j", "--params", "320,0.3,110,2.2"}, forcing);
    EXPECT_EQ(flow.status, 0) << flow.err;
    const std::vector<std::string> lines = split(forcing, '\n');
    const std::vector<std::string> flows = split(flow.out, '\n');
    std::string csv = "date,rainfall,PE,observed\n";
    // Starts at 1 because the first line of both texts is a header. The same index is then the
    // same day in both.
    for (std::size_t i = 1; i < lines.size() && i < flows.size(); ++i) {
        if (lines[i].empty())
            continue;
        const std::string q = split(flows[i], ',').at(1);
        // Every 101st row loses its observation, which makes ten gaps in the three years.
        csv += lines[i] + "," + (i % 101 == 0 ? "NA" : q) + "\n";
    }
    return csv;
}

// The text the page holds for a criterion's value, at four decimals. The tags around it keep the
// search from matching the digits inside a longer number or elsewhere in the page.
std::string cell(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "<span class=\"value\">%.4f</span>", value);
    return text;
}

TEST_F(ReportTest, PageShowsTheCriteriaEvaluateGivesOnEveryTransformAndTheBalance)
{
    write_file(dir / "flows.csv", csv());
    // The same parameters go to evaluate below, so both commands score the same run.
    const Outcome page = orvalis({"report", "gr4j", "--params", "300,0.1,130,2.6", "-o", "run.html", "flows.csv"});
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.out, "");
    const std::string html = read_file(dir / "run.html");
    // Each transform takes a separate evaluate run. The search shows that a value is somewhere in
    // the page, not which cell it stands in.
    for (const char* transform : {"none", "sqrt", "log", "inv"}) {
        const Outcome e = orvalis({"evaluate", "gr4j", "--params", "300,0.1,130,2.6", "--transform", transform, "flows.csv"});
        ASSERT_EQ(e.status, 0) << e.err;
        const nlohmann::json j = nlohmann::json::parse(e.out);
        for (const char* criterion : {"NSE", "KGE", "KGE2", "RMSE", "BIAS"})
            EXPECT_NE(html.find(cell(j[criterion]["value"].get<double>())), std::string::npos)
                << criterion << " " << transform;
    }
    EXPECT_NE(html.find("<table class=\"balance\">"), std::string::npos);
    EXPECT_NE(html.find("<th>evaluation period</th>"), std::string::npos);
    // Rows 366 to 1095 make up the period. The gaps among them are rows 404, 505, 606, 707, 808,
    // 909 and 1010, so 730 - 7 = 723 observed flows remain.
    EXPECT_NE(html.find("2002-01-01 to 2003-12-31 (730 rows), 723 with an observed flow"), std::string::npos);
    EXPECT_NE(html.find("X1 300, X2 0.1, X3 130, X4 2.6"), std::string::npos);
    // Parameters given by hand were calibrated on nothing, so no cell may be marked as the
    // calibrated one.
    EXPECT_EQ(html.find("td class=\"calibrated\""), std::string::npos);
    // KGE, KGE2 and BIAS on log flows, each marked, and the note that says why.
    std::size_t marks = 0;
    // Resuming one character past each match counts every occurrence once.
    for (std::size_t at = html.find("class=\"misleads\""); at != std::string::npos;
         at = html.find("class=\"misleads\"", at + 1))
        ++marks;
    EXPECT_EQ(marks, 3u);
    EXPECT_NE(html.find("<p class=\"note\">&dagger; KGE, KGE2 and BIAS on log flows mislead"), std::string::npos);
}

TEST_F(ReportTest, CalibrationPagesFromCalibrateAndFromItsOutputAgree)
{
    write_file(dir / "flows.csv", csv());
    // One command gives both the page and, on its standard output, the JSON line that the later
    // report reads back.
    const Outcome c = orvalis({"calibrate", "gr4j", "--criterion", "kge", "--transform", "sqrt", "--report", "cal.html",
                               "flows.csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    write_file(dir / "params.jsonl", c.out);
    const nlohmann::json j = nlohmann::json::parse(c.out);
    const std::string direct = read_file(dir / "cal.html");
    // The marking and the value are searched for as one string, so the marked cell itself must
    // hold the value that calibrate printed.
    EXPECT_NE(direct.find("<td class=\"calibrated\" title=\"the criterion calibrated\">"
                          + cell(j["value"].get<double>())),
              std::string::npos);
    EXPECT_NE(direct.find("KGE on square roots of flows, maximised"), std::string::npos);

    // No parameters are given here: they come from the saved calibration line, and so does the
    // choice of the marked cell.
    const Outcome later = orvalis({"report", "gr4j", "--calibration", "params.jsonl", "-o", "later.html", "flows.csv"});
    ASSERT_EQ(later.status, 0) << later.err;
    const std::string html = read_file(dir / "later.html");
    EXPECT_NE(html.find("<td class=\"calibrated\" title=\"the criterion calibrated\">" + cell(j["value"].get<double>())),
              std::string::npos);
    // The same data: the same run over the same rows.
    const auto data = [](const std::string& page) { return page.substr(page.find("id=\"report-data\"")); };
    // Compares the pages from the data block to the end, leaving out what stands before it. If the
    // block were absent, substr would throw and fail the test.
    EXPECT_EQ(data(html), data(direct));
}

TEST_F(ReportTest, ACompositeCalibrationAddsItsColumnMarkedCalibrated)
{
    write_file(dir / "flows.csv", csv());
    // Few runs are enough, because the page is compared with the value this calibration reports
    // and not with the best one that could be found.
    const Outcome c = orvalis(
        {"calibrate", "gr4j", "--transform", "none+log", "--max-runs", "80", "--report", "cal.html", "flows.csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    const nlohmann::json j = nlohmann::json::parse(c.out);
    const std::string html = read_file(dir / "cal.html");
    // The composite's column comes last, after the simple transforms.
    EXPECT_NE(html.find("<th>inv</th><th>none+log</th></tr>"), std::string::npos);
    EXPECT_NE(
        html.find("<td class=\"calibrated\" title=\"the criterion calibrated\">" + cell(j["value"].get<double>())),
        std::string::npos);
    EXPECT_NE(html.find("the mean of NSE on raw flows and on log flows, maximised"), std::string::npos);
    // Every criterion of the column as evaluate gives it on the composite.
    std::string params;
    // dump writes each number so that it reads back as the same double, and evaluate therefore
    // runs exactly the calibrated parameters.
    for (const auto& x : j["params"])
        params += (params.empty() ? "" : ",") + x.dump();
    const Outcome e = orvalis({"evaluate", "gr4j", "--params", params, "--transform", "none+log", "flows.csv"});
    ASSERT_EQ(e.status, 0) << e.err;
    const nlohmann::json ej = nlohmann::json::parse(e.out);
    // The calibration reports only the value of its own criterion, so the other rows of the column
    // need this comparison with evaluate.
    for (const char* criterion : {"NSE", "KGE", "KGE2", "RMSE", "BIAS"})
        EXPECT_NE(html.find(cell(ej[criterion]["value"].get<double>())), std::string::npos) << criterion;
    // A page of no composite has the simple columns alone.
    const Outcome run = orvalis({"report", "gr4j", "--params", params, "-o", "run.html", "flows.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The same parameters as the composite page, so the column has to come from the calibration
    // and not from the run.
    EXPECT_EQ(read_file(dir / "run.html").find("none+log"), std::string::npos);
}

TEST_F(ReportTest, RunOutputJoinedWithObservationsNeedsNoModelRun)
{
    write_file(dir / "flows.csv", csv());
    const std::vector<std::string> lines = split(read_file(dir / "flows.csv"), '\n');
    // The file without its last column, header included: cutting at the last comma removes the
    // observed flow and leaves what the model reads.
    std::string forcing;
    for (const std::string& l : lines)
        if (!l.empty())
            forcing += l.substr(0, l.rfind(',')) + "\n";
    const Outcome run = orvalis({"gr4j", "--params", "300,0.1,130,2.6"}, forcing);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> flows = split(run.out, '\n');
    // Line i of the run's output is joined with the observation on line i of the file. The header
    // line gets the column name instead, and the gaps are carried over as NA.
    std::string joined;
    for (std::size_t i = 0; i < flows.size() && i < lines.size(); ++i)
        if (!flows[i].empty())
            joined += flows[i] + "," + (i == 0 ? std::string("observed") : lines[i].substr(lines[i].rfind(',') + 1)) + "\n";
    write_file(dir / "joined.csv", joined);
    const Outcome page = orvalis({"report", "gr4j", "--from-run", "-o", "joined.html", "joined.csv"});
    ASSERT_EQ(page.status, 0) << page.err;
    const std::string html = read_file(dir / "joined.html");
    // The criterion comes from a real model run on the original file, so the page made from the
    // joined file must reach the same value without one.
    const Outcome e = orvalis({"evaluate", "gr4j", "--params", "300,0.1,130,2.6", "flows.csv"});
    EXPECT_NE(html.find(cell(nlohmann::json::parse(e.out)["NSE"]["value"].get<double>())), std::string::npos);
    // The joined file carries no full water account, so the page gives a sentence in place of the
    // balance table.
    EXPECT_EQ(html.find("<table class=\"balance\">"), std::string::npos);
    EXPECT_NE(html.find("the balance needs the model run"), std::string::npos);
}

TEST_F(ReportTest, BadInputWritesNoPage)
{
    write_file(dir / "flows.csv", csv());
    write_file(dir / "noobs.csv", "date,flow\n2001-01-01,1\n");
    // Two calibrations, neither of them for flows.csv, so there is nothing to choose by.
    write_file(dir / "two.jsonl", "{\"file\":\"a.csv\",\"model\":\"gr4j\",\"params\":[1,2,3,4]}\n"
                                  "{\"file\":\"b.csv\",\"model\":\"gr4j\",\"params\":[1,2,3,4]}\n");
    write_file(dir / "gr2m.jsonl", "{\"file\":\"flows.csv\",\"model\":\"gr2m\",\"params\":[400,1]}\n");
    // Left open after the comma, so each of the files below completes the object with its own
    // faulty member.
    const std::string calibrated = "{\"file\":\"flows.csv\",\"model\":\"gr4j\",\"params\":[300,0,100,2],";
    write_file(dir / "criterion.jsonl", "\n" + calibrated + "\"criterion\":\"nsee\",\"value\":0.5}\n");
    // evaluate reports BIAS, but it is not among the criteria that a calibration can name.
    write_file(dir / "bias.jsonl", calibrated + "\"criterion\":\"BIAS\",\"value\":0.5}\n");
    write_file(dir / "transform.jsonl", calibrated + "\"criterion\":\"NSE\",\"transform\":\"cube\",\"value\":0.5}\n");
    // Both observed columns hold readable numbers, so only the repeated name can be the reason for
    // refusing.
    write_file(dir / "joined.csv", "date,flow,observed,observed\n2001-01-01,1,2,3\n2001-01-02,1,2,3\n");
    const struct {
        std::vector<std::string> args;
        // Searched for within the error output. The longer ones start at the command's name and
        // end with the line break, which fixes the whole line.
        std::string message;
    } cases[] = {
        {{"report", "gr4j", "-o", "p.html", "flows.csv"}, "give --params, --calibration or --from-run"},
        {{"report", "gr4j", "--from-run", "--params", "1,2,3,4", "-o", "p.html", "flows.csv"}, "do not apply"},
        {{"report", "gr4j", "--from-run", "-o", "p.html", "noobs.csv"},
         "noobs.csv:1: --from-run: the header line must name"},
        {{"report", "gr4j", "--from-run", "--lat-deg", "45", "-o", "p.html", "flows.csv"},
         "the PE options do not apply"},
        {{"report", "gr4j", "--calibration", "two.jsonl", "-o", "p.html", "flows.csv"},
         "2 calibrations and none of flows.csv"},
        {{"report", "gr4j", "--calibration", "gr2m.jsonl", "-o", "p.html", "flows.csv"}, "another model than gr4j"},
        {{"report", "gr4j", "--calibration", "criterion.jsonl", "-o", "p.html", "flows.csv"},
         "orvalis report: criterion.jsonl:2: unknown criterion 'nsee' (one of nse, kge, kge2, rmse)\n"},
        {{"report", "gr4j", "--calibration", "bias.jsonl", "-o", "p.html", "flows.csv"},
         "orvalis report: bias.jsonl:1: unknown criterion 'BIAS' (one of nse, kge, kge2, rmse)\n"},
        {{"report", "gr4j", "--calibration", "transform.jsonl", "-o", "p.html", "flows.csv"},
         "orvalis report: transform.jsonl:1: unknown transform 'cube' (one of none, sqrt, log, inv, none+sqrt, "
         "none+log, none+inv, sqrt+log, "
         "sqrt+inv, log+inv)\n"},
        {{"report", "gr4j", "--from-run", "-o", "p.html", "joined.csv"},
         "orvalis report: joined.csv:1: --from-run: the header line names the column 'observed' twice (columns 3 and "
         "4): which to read is not known\n"},
        {{"report", "gr4j", "--params", "1,2,3", "-o", "p.html", "flows.csv"}, "--params"},
        {{"report", "gr4j", "--params", "300,0,100,2", "--period", "2009-01-01:2009-12-31", "-o", "p.html",
          "flows.csv"},
         "no row dated 2009-01-01"},
        {{"report", "gr4j", "--params", "300,0,100,2", "-o", "flows.csv", "flows.csv"}, "flows.csv"},
        {{"calibrate", "gr4j", "--report", "p.html", "flows.csv", "flows.csv"},
         "--report: the page is of one calibration"},
    };
    for (const auto& c : cases) {
        const Outcome o = orvalis(c.args);
        EXPECT_EQ(o.status, 2) << c.message << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        // Most rows name p.html as their page, and the folder is shared, so a page written by one
        // row would show up in the rows after it.
        EXPECT_FALSE(fs::exists(dir / "p.html")) << c.message;
    }
    // One row names flows.csv as both input and page. The input must survive that refusal
    // unchanged.
    EXPECT_EQ(read_file(dir / "flows.csv"), csv());
}

TEST_F(ReportTest, DemoWritesItsPageBesideItsSeries)
{
    const Outcome demo = orvalis({"demo", "--output", "run/series.csv"});
    // The folder has to exist before the run whose results are checked, as the series and the page
    // both go into it.
    fs::create_directories(dir / "run");
    const Outcome again = orvalis({"demo", "--output", "run/series.csv"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The page takes the series' path with its ending changed to .html.
    EXPECT_NE(again.out.find("report written to run/series.html"), std::string::npos) << again.out;
    const std::string html = read_file(dir / "run" / "series.html");
    EXPECT_NE(html.find("routed flow"), std::string::npos);
    EXPECT_NE(html.find("<table class=\"balance\">"), std::string::npos);
    const Outcome to_stdout = orvalis({"demo", "--output", "-"});
    ASSERT_EQ(to_stdout.status, 0);
    // With the series sent to the standard output there is no path to derive a name from, and the
    // page goes to a fixed name in the working folder.
    EXPECT_TRUE(fs::exists(dir / "orvalis-demo.html"));
    (void)demo;
}

TEST_F(ReportTest, HelpTellsTheInputsTheDecimationAndThePage)
{
    const Outcome top = orvalis({"--help"});
    EXPECT_NE(top.out.find("report"), std::string::npos);
    const struct {
        std::vector<std::string> command;
        // Searched for literally, so a phrase of several words must not be split by a line break
        // in the help text.
        std::vector<const char*> words;
    } pages[] = {
        {{"report", "--help"},
         {"--from-run", "--calibration", "date,rainfall,PE,observed", "beyond 60000 rows", "lowest and the",
          "the page says so", "use every row", "works offline", "flow", "duration curves", "water balance"}},
        {{"calibrate", "--help"}, {"--report", "one FILE only"}},
        {{"demo", "--help"}, {"--report", "routed", "stands in"}},
    };
    for (const auto& page : pages) {
        const Outcome o = orvalis(page.command);
        EXPECT_EQ(o.status, 0);
        for (const char* word : page.words)
            EXPECT_NE(o.out.find(word), std::string::npos) << page.command[0] << ": " << word;
    }
}

// The page of a snow-coupled run of the mountain example, its observed
// flows those of another run: the balance with the packs closes
// to rounding over the whole run and the period, and the
// snow panel draws the run's packs, the mean and every layer's.
TEST_F(ReportTest, SnowCoupledPageClosesTheBalanceWithThePacksAndDrawsThem)
{
    const std::vector<std::string> layers = {"--layers", "800,1300,1800", "--reference-elevation", "1200"};
    // Takes its arguments by value and inserts the layer options just after the subcommand. The
    // model runs and the report thus share the same layers, without which their packs could not be
    // compared. The list must not be empty.
    const auto with_layers = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, layers.begin(), layers.end());
        return args;
    };
    std::vector<std::string> rows = split(read_file(MOUNTAIN_CSV), '\n');
    // With the header gone, rows[i] belongs to line i + 1 of a run's output, which still starts
    // with a header. The loops below rely on that offset.
    rows.erase(rows.begin());
    // Blank lines at the end would otherwise count as rows and spoil the comparison with the
    // number of rows drawn.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    std::string forcing;
    for (const std::string& r : rows)
        forcing += r + "\n";
    // This run only supplies the observed flows. The next one uses the page's own parameters and
    // is what the page's snow data is checked against.
    const Outcome truth = orvalis(with_layers({"gr4j+snow", "--params", "350,0,90,1.7,0.4,3.5"}), forcing);
    ASSERT_EQ(truth.status, 0) << truth.err;
    const Outcome run = orvalis(with_layers({"gr4j+snow", "--params", "320,0.2,110,2.0,0.5,3"}), forcing);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> observed = split(truth.out, '\n'), simulated = split(run.out, '\n');
    std::string csv;
    // Column 1 of the run's output is the flow, appended here as the observation for the same day.
    for (std::size_t i = 0; i < rows.size(); ++i)
        csv += rows[i] + "," + split(observed[i + 1], ',').at(1) + "\n";
    write_file(dir / "mountain.csv", csv);

    const Outcome page = orvalis(
        with_layers({"report", "gr4j+snow", "--params", "320,0.2,110,2.0,0.5,3", "-o", "snow.html", "mountain.csv"}));
    ASSERT_EQ(page.status, 0) << page.err;
    const std::string html = read_file(dir / "snow.html");

    // The residual row: rounding beside depths of thousands of mm.
    const std::size_t residual = html.find("<tr><th>residual</th>");
    // Fatal, because the position is used below to cut out the row.
    ASSERT_NE(residual, std::string::npos);
    EXPECT_NE(html.find("<tr><th>snowpack change</th>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th>precipitation</th>"), std::string::npos);
    // Ends at the row's own closing tag, so that cells of other rows are not read.
    const std::string residual_row = html.substr(residual, html.find("</tr>", residual) - residual);
    int cells = 0;
    for (std::size_t at = residual_row.find("<td>"); at != std::string::npos; at = residual_row.find("<td>", at + 1)) {
        // stod starts right after the four characters of the tag and stops at the next one.
        EXPECT_LT(std::fabs(std::stod(residual_row.substr(at + 4))), 1e-9) << residual_row;
        // Without this count a row with no cells would pass, as the loop would check nothing.
        ++cells;
    }
    EXPECT_EQ(cells, 2); // the whole run and the evaluation period

    // The panel's data: every row drawn, the mean pack the run's snowpack
    // column, and each layer's a pack whose mean is that column.
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t from = html.find(open) + open.size();
    const nlohmann::json data = nlohmann::json::parse(html.substr(from, html.find("</script>", from) - from));
    const nlohmann::json& snow = data.at("snow");
    ASSERT_EQ(snow.at("elevations"), nlohmann::json::parse("[800,1300,1800]"));
    ASSERT_EQ(snow.at("mean").size(), rows.size());
    ASSERT_EQ(snow.at("layers").size(), 3u);
    const std::vector<std::string> header = split(simulated[0], ',');
    const std::size_t column = static_cast<std::size_t>(std::find(header.begin(), header.end(), "snowpack") - header.begin());
    // find returns the end when no column has the name, which makes the index equal to the
    // header's size and is caught here.
    ASSERT_LT(column, header.size());
    double peak = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double mean = std::stod(split(simulated[i + 1], ',').at(column));
        // Exact equality: the number printed by the run has to read back as the very double held
        // in the page.
        ASSERT_EQ(snow["mean"][i].get<double>(), mean) << "row " << i;
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
            sum += snow["layers"][k][i].get<double>();
        // The layers are added in their own order and then divided by their number. This is
        // compared exactly too, and since floating-point sums can depend on the order, the loop's
        // order should be kept.
        ASSERT_EQ(sum / 3, mean) << "row " << i;
        peak = std::max(peak, mean);
    }
    // Packs that stayed at zero would satisfy all the equalities above, so the example has to
    // build up real snow.
    EXPECT_GT(peak, 10.0);
    EXPECT_NE(html.find("id=\"snow\""), std::string::npos);
}

} // namespace
