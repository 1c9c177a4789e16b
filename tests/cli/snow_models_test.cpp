// The models fed by the snow routine on the command line: orvalis
// gr4j+snow ... against the coupled routine to the bit, a run continued from
// its state file, evaluate and calibrate on the committed mountain
// catchment, and PE from the temperature column with --pe-oudin.
#include "orvalis.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

namespace {

using namespace cli_fixture;

// The same five elevations stand here as command line options and in kMountain as numbers for the
// routine. The two must change together, and so must the reference elevation of 1200 set in the
// first test, or the comparisons to the bit fail.
const std::vector<std::string> kLayers = {"--layers", "800,1300,1800,2300,2800", "--reference-elevation", "1200"};
const double kMountain[5] = {800, 1300, 1800, 2300, 2800};

// Appends the second list to a copy of the first, so one base command can be extended in several
// ways, and calls can be nested to add several groups of options.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The vectors run in parallel, one entry for each data row. The raw lines are kept as well, so
// that a test can write part of the file again in its original text.
struct Mountain {
    std::vector<std::string> lines, dates;
    std::vector<double> P, T, E;
};

Mountain mountain()
{
    Mountain m;
    // If the file cannot be opened the loop never runs and the vectors stay empty.
    std::ifstream in(MOUNTAIN_CSV);
    std::string line;
    // Drops the header, which std::stod could not read as numbers.
    std::getline(in, line);
    while (std::getline(in, line)) {
        m.lines.push_back(line);
        std::stringstream row(line);
        std::string d, p, t, e;
        // The fields are taken by position: date, precipitation, temperature, PE. An empty or
        // unreadable number makes std::stod throw, which fails the test.
        std::getline(row, d, ',');
        std::getline(row, p, ',');
        std::getline(row, t, ',');
        std::getline(row, e, ',');
        m.dates.push_back(d);
        m.P.push_back(std::stod(p));
        m.T.push_back(std::stod(t));
        m.E.push_back(std::stod(e));
    }
    return m;
}

TEST_F(CliTest, SnowModelsRunAsTheirRoutineAndContinueFromTheirStateFiles)
{
    const Mountain m = mountain();
    const int n = static_cast<int>(m.P.size());
    const struct {
        const char* name;
        // The number of columns is that of the model alone; the snow routine adds three behind
        // them, with the snowpack last. The parameters likewise are the model's own, four or six,
        // followed by two more for the snow.
        int code, columns;
        std::vector<double> params;
    } models[] = {{"gr4j+snow", ORVALIS_MODEL_GR4J_SNOW, 5, {350, -0.5, 90, 1.7, 0.4, 3.5}},
                  {"gr6j+snow", ORVALIS_MODEL_GR6J_SNOW, 6, {350, 0.5, 90, 1.7, 0.4, 10, 0.4, 3.5}}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        const Outcome whole = orvalis(with({model.name, "--params", join(model.params), MOUNTAIN_CSV}, kLayers));
        ASSERT_EQ(whole.status, 0) << whole.err;
        const Table table = parse_output(whole.out);
        ASSERT_EQ(table.rows.size(), m.P.size());
        EXPECT_EQ(table.header.back(), "snowpack");

        orvalis_snow_parameters snow;
        // The defaults come first and the catchment's values over them, so the options the command
        // line is not given have their default in the routine too.
        orvalis_snow_defaults(&snow);
        snow.layers = 5;
        // Only a pointer is set here, so the array must outlive the structure, and layers must
        // match its length.
        snow.elevations = kMountain;
        snow.reference_elevation = 1200;
        // The fills the command line starts from when --fill is not given.
        const double fill[2] = {0.6, 0.7};
        // The length depends on the number of layers, as each layer has its own snowpack and melt
        // threshold in the state.
        std::vector<double> state(orvalis_snow_model_state_length(model.code, 5));
        ASSERT_EQ(orvalis_snow_model_initial_state(model.code, model.params.data(), fill, &snow, 24.0, n, m.P.data(),
                                                   m.T.data(), nullptr, state.data()),
                  ORVALIS_OK);
        std::vector<std::vector<double>> columns(model.columns + 3, std::vector<double>(n));
        // Nine is the larger case, six columns of gr6j+snow and three of the snow routine. For
        // gr4j+snow eight are used and the last pointer stays null.
        double* series[9] = {};
        for (int k = 0; k < model.columns + 3; ++k) series[k] = columns[k].data();
        ASSERT_EQ(orvalis_snow_model_run(model.code, n, 24.0, model.params.data(), &snow, m.P.data(), m.E.data(),
                                         m.T.data(), state.data(), series, nullptr),
                  ORVALIS_OK);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < model.columns + 3; ++k)
                ASSERT_EQ(bits(table.rows[i][k]), bits(columns[k][i])) << "row " << i << " column " << k;

        // The first 700 days with --state-out, the rest from that state: the
        // rows of one run of the routine over both parts from the first
        // part's start (its melt thresholds those of the first part).
        std::string first = "date,rainfall,temperature,pe\n", second = first;
        // The conditional picks the string to append to: rows 0 to 699 go to the first file and
        // row 700 onwards to the second. Both strings start with the header, so each file can be
        // read by itself.
        for (int i = 0; i < n; ++i) (i < 700 ? first : second) += m.lines[i] + "\n";
        write_file(dir / "first.csv", first);
        write_file(dir / "second.csv", second);
        const Outcome a = orvalis(with({model.name, "--params", join(model.params), "first.csv", "--state-out",
                                        "a.json"},
                                       kLayers));
        ASSERT_EQ(a.status, 0) << a.err;
        // The second part gets its stores, packs and melt thresholds from a.json, so nothing is
        // started afresh from the rows of second.csv.
        const Outcome b = orvalis(
            with({model.name, "--params", join(model.params), "second.csv", "--state-in", "a.json"}, kLayers));
        ASSERT_EQ(b.status, 0) << b.err;
        const nlohmann::json saved = nlohmann::json::parse(read_file(dir / "a.json"));
        EXPECT_EQ(saved["snowpack"].size(), 5u);
        EXPECT_EQ(saved["melt_threshold"].size(), 5u);
        // A fresh state is needed because the earlier one has already been run to the end. It is
        // prepared from the first 700 steps only, as the command did with first.csv; thresholds
        // taken from the whole series could differ and change the flows.
        std::vector<double> start(orvalis_snow_model_state_length(model.code, 5));
        ASSERT_EQ(orvalis_snow_model_initial_state(model.code, model.params.data(), fill, &snow, 24.0, 700,
                                                   m.P.data(), m.T.data(), nullptr, start.data()),
                  ORVALIS_OK);
        // Runs over all the steps at once and overwrites the columns of the comparison above.
        ASSERT_EQ(orvalis_snow_model_run(model.code, n, 24.0, model.params.data(), &snow, m.P.data(), m.E.data(),
                                         m.T.data(), start.data(), series, nullptr),
                  ORVALIS_OK);
        const Table ta = parse_output(a.out), tb = parse_output(b.out);
        ASSERT_EQ(ta.rows.size() + tb.rows.size(), m.P.size());
        for (int i = 0; i < n; ++i) {
            // Row 700 of the series is row 0 of the second output, hence the shift. Value 0 of a
            // row is the flow.
            const double q = i < 700 ? ta.rows[i][0] : tb.rows[i - 700][0];
            ASSERT_EQ(bits(q), bits(columns[0][i])) << "row " << i;
        }
    }
}

TEST_F(CliTest, SnowModelsAreEvaluatedAndCalibratedAndTakePeFromTheTemperatures)
{
    const Mountain m = mountain();
    // The observed flows below are the model's own output for these parameters, so the right
    // answer of both evaluate and calibrate is known beforehand.
    const std::vector<double> truth = {420, -0.8, 110, 2.1, 0.35, 3.2};
    const Outcome run = orvalis(with({"gr4j+snow", "--params", join(truth), MOUNTAIN_CSV}, kLayers));
    ASSERT_EQ(run.status, 0) << run.err;
    const Table flows = parse_output(run.out);
    std::string observed = "date,rainfall,temperature,pe,observed\n";
    // The flow must be written so that it reads back as the same double, since the test below asks
    // for a score of exactly 1.
    for (std::size_t i = 0; i < m.lines.size(); ++i)
        observed += m.lines[i] + "," + orvalis::io::format_number(flows.rows[i][0]) + "\n";
    write_file(dir / "observed.csv", observed);

    const Outcome e = orvalis(with({"evaluate", "gr4j+snow", "--params", join(truth), "observed.csv"}, kLayers));
    ASSERT_EQ(e.status, 0) << e.err;
    // NSE is 1 minus the squared errors over the variance of the observations. With identical
    // flows the errors sum to exactly 0, so the score can be compared without a tolerance.
    EXPECT_EQ(nlohmann::json::parse(e.out)["NSE"]["value"], 1.0);
    const Outcome c = orvalis(with({"calibrate", "gr4j+snow", "observed.csv"}, kLayers));
    ASSERT_EQ(c.status, 0) << c.err;
    const nlohmann::json line = nlohmann::json::parse(c.out);
    // The search only comes close to the true parameters, so the score gets a tolerance where the
    // evaluation had none.
    EXPECT_GT(line["value"].get<double>(), 1.0 - 1e-4);
    EXPECT_EQ(line["params"].size(), 6u);

    // The layers are required by the snow models and refused by the others.
    EXPECT_EQ(orvalis({"evaluate", "gr4j+snow", "--params", join(truth), "observed.csv"}).status, 2);
    // The parameters are valid for gr4j, so it is the layer options that are refused.
    EXPECT_EQ(orvalis(with({"evaluate", "gr4j", "--params", "350,0,90,1.7", "observed.csv"}, kLayers)).status, 2);

    // --pe-oudin: the PE column of orvalis pe-oudin, from the same
    // temperatures, gives the same flows.
    std::string temps = "date,temperature\n", no_pe = "date,rainfall,temperature\n";
    // Writes the same temperatures into two files: one for the pe-oudin command, and one for a run
    // that has no PE column and must compute it.
    for (std::size_t i = 0; i < m.lines.size(); ++i) {
        temps += m.dates[i] + "," + orvalis::io::format_number(m.T[i]) + "\n";
        no_pe += m.dates[i] + "," + orvalis::io::format_number(m.P[i]) + "," + orvalis::io::format_number(m.T[i])
                 + "\n";
    }
    write_file(dir / "temps.csv", temps);
    write_file(dir / "no_pe.csv", no_pe);
    // The latitude must be the same here and in the runs with --pe-oudin, as the computed PE
    // depends on it.
    const Outcome pe = orvalis({"pe-oudin", "--lat-deg", "45.5", "temps.csv"});
    ASSERT_EQ(pe.status, 0) << pe.err;
    const Table pes = parse_output(pe.out);
    std::string with_pe = "date,rainfall,temperature,pe\n";
    // Puts the computed PE back into an input file in full precision, so that the two outputs can
    // be compared as text.
    for (std::size_t i = 0; i < m.lines.size(); ++i)
        with_pe += m.dates[i] + "," + orvalis::io::format_number(m.P[i]) + "," + orvalis::io::format_number(m.T[i])
                   + "," + orvalis::io::format_number(pes.rows[i][0]) + "\n";
    write_file(dir / "with_pe.csv", with_pe);
    for (const char* model : {"gr4j+snow"}) {
        const Outcome oudin =
            orvalis(with({model, "--params", join(truth), "--pe-oudin", "--lat-deg", "45.5", "no_pe.csv"}, kLayers));
        ASSERT_EQ(oudin.status, 0) << oudin.err;
        const Outcome column = orvalis(with({model, "--params", join(truth), "with_pe.csv"}, kLayers));
        EXPECT_EQ(oudin.out, column.out);
    }
    // The option is not tied to the snow models: gr4j alone takes it from the same file, but not
    // without a latitude.
    const Outcome plain = orvalis({"gr4j", "--params", "350,0,90,1.7", "--pe-oudin", "--lat-deg", "45.5", "no_pe.csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(orvalis({"gr4j", "--params", "350,0,90,1.7", "--pe-oudin", "no_pe.csv"}).status, 2);
}

// A missing precipitation (negative) leaves the snow routine's precipitation
// and liquid water missing on its step, as the routine gives them; the model
// runs the step as a missing rainfall and the run goes on, its flows and
// packs numbers.
TEST_F(CliTest, SnowModelsRunThroughMissingPrecipitation)
{
    const Mountain m = mountain();
    std::string text = "date,rainfall,temperature,pe\n";
    // Rows 3, 10, 17 and so on get -1 as precipitation; the other rows keep their value.
    for (std::size_t i = 0; i < m.lines.size(); ++i)
        text += m.dates[i] + "," + (i % 7 == 3 ? std::string("-1") : orvalis::io::format_number(m.P[i])) + "," +
                orvalis::io::format_number(m.T[i]) + "," + orvalis::io::format_number(m.E[i]) + "\n";
    write_file(dir / "gaps.csv", text);
    const Outcome run = orvalis(with({"gr4j+snow", "--params", "350,0,90,1.7,0.4,3.5", "gaps.csv"}, kLayers));
    ASSERT_EQ(run.status, 0) << run.err;
    const Table t = parse_output(run.out);
    ASSERT_EQ(t.rows.size(), m.lines.size());
    // Turns a column name into an index for the parsed rows. The header counts the date and the
    // rows do not, so 1 is taken off: "flow" is header entry 1 and value 0. The name must be in
    // the header, as an absent one gives an index past the end of the row.
    const auto column = [&t](const char* name) {
        return static_cast<std::size_t>(std::find(t.header.begin(), t.header.end(), name) - t.header.begin()) - 1;
    };
    const std::size_t flow = column("flow"), precipitation = column("precipitation"), pack = column("snowpack");
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        EXPECT_TRUE(std::isfinite(t.rows[i][flow])) << i;
        EXPECT_TRUE(std::isfinite(t.rows[i][pack])) << i;
        // Checks both directions: the precipitation is NaN on the rows with a gap and a number on
        // all the others.
        EXPECT_EQ(std::isnan(t.rows[i][precipitation]), i % 7 == 3) << i;
    }
}

// The precipitation gradient and the lapse rate as options: with no
// gradient every layer takes the station's precipitation, so the
// catchment's is the series' own; a steeper lapse rate grows the packs;
// values that are not finite numbers are refused naming the option.
TEST_F(CliTest, SnowModelsTakeTheGradientAndTheLapseRate)
{
    const Mountain m = mountain();
    const std::vector<std::string> run = {"gr4j+snow", "--params", "350,0,90,1.7,0.4,3.5", MOUNTAIN_CSV};
    // The three runs differ in a single option each from the usual one, so a difference in the
    // output can be put down to that option.
    const Outcome flat = orvalis(with(with(run, kLayers), {"--precipitation-gradient", "0"}));
    const Outcome usual = orvalis(with(run, kLayers));
    const Outcome colder = orvalis(with(with(run, kLayers), {"--lapse-rate", "-0.01"}));
    ASSERT_EQ(flat.status, 0) << flat.err;
    ASSERT_EQ(usual.status, 0) << usual.err;
    ASSERT_EQ(colder.status, 0) << colder.err;
    const Table f = parse_output(flat.out), u = parse_output(usual.out), c = parse_output(colder.out);
    const auto column = [](const Table& t, const char* name) {
        return static_cast<std::size_t>(std::find(t.header.begin(), t.header.end(), name) - t.header.begin()) - 1;
    };
    const std::size_t p = column(f, "precipitation"), pack = column(f, "snowpack");
    double usual_total = 0.0, peak = 0.0, colder_peak = 0.0;
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
        // Compared exactly and not within a tolerance: averaging five equal layers must give back
        // the station's own number.
        EXPECT_EQ(f.rows[i][p], m.P[i]) << i;
        // The five layers average 9000 / 5 = 1800, which is 600 above the reference elevation of
        // 1200, so the default gradient should add precipitation overall even though the layer at
        // 800 lies below the station.
        usual_total += u.rows[i][p];
        // The packs are compared by their highest value over the series, since a pack may well be
        // empty in both runs on many days.
        peak = std::max(peak, u.rows[i][pack]);
        colder_peak = std::max(colder_peak, c.rows[i][pack]);
    }
    double station_total = 0.0;
    for (double x : m.P) station_total += x;
    EXPECT_GT(usual_total, station_total); // the layers lie above the station on the whole
    EXPECT_GT(colder_peak, peak);
    for (const char* option : {"--precipitation-gradient", "--lapse-rate"}) {
        // The text "nan" can be read as a floating-point number, so this tests the check for
        // finite values and not only the reading of numbers.
        const Outcome bad = orvalis(with(with(run, kLayers), {option, "nan"}));
        EXPECT_EQ(bad.status, 2) << option;
        EXPECT_NE(bad.err.find(option), std::string::npos) << bad.err;
    }
}

} // namespace
