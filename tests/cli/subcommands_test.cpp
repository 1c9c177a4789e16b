// The subcommands beyond gr4j, the trace lines, PE from ETP, pipelines and
// the demo: each run read back equals the plain routine to the bit.
#include "io/rain_table.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

using namespace cli_fixture;
using orvalis::io::format_number;

namespace {

// Degrees become radians as deg * (kPi / 180.0) wherever a test needs them. The grouping matters:
// results are compared bit by bit, and (deg * kPi) / 180.0 can round to a neighbouring double.
constexpr double kPi = 3.14159265358979323846;
// The same twelve temperatures twice: as the text given to --temps and, below, as the doubles
// handed to the routines. Change both together, or the command and the routine work on different
// climates.
const std::string kTemps = "1.5,2.6,6.4,9.9,14.3,17.9,20.3,19.6,15.6,10.9,5.4,2.4";
const std::vector<double> kTempValues = {1.5, 2.6, 6.4, 9.9, 14.3, 17.9, 20.3, 19.6, 15.6, 10.9, 5.4, 2.4};

// What a routine prints on standard output while f runs in this process.
template <class F>
std::string captured_stdout(F&& f)
{
    // Text already buffered in stdout must leave before the descriptor is switched, or it would
    // land in the temporary file and be taken for output of f.
    std::fflush(stdout);
    std::FILE* tmp = std::tmpfile();
    // The redirection works on the descriptor, not on the FILE object, so the old target has to be
    // kept as a duplicate to be put back after f.
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(tmp), STDOUT_FILENO);
    f();
    // What f printed may still sit in the stdio buffer. Flushing while descriptor 1 still points
    // at the temporary file sends it there; flushed after the restore, it would appear in the test
    // log and be absent from the result.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with tmp, so after f has written, the
    // offset stands at the end of the text. Without the rewind the loop would read nothing.
    std::rewind(tmp);
    // c is an int so that EOF stays distinct from every byte value, 0xFF included.
    for (int c; (c = std::fgetc(tmp)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(tmp);
    return text;
}

// Columns count from 0 after the date, which the table keeps apart in t.dates: column c belongs to
// t.header[c + 1]. A row too short for c makes at() throw, which fails the test instead of reading
// past the row.
std::vector<double> column_of(const Table& t, std::size_t c)
{
    std::vector<double> v;
    for (const auto& row : t.rows)
        v.push_back(row.at(c));
    return v;
}

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different and no rounding
// tolerance applies. The size check comes first because the loop indexes both vectors by the
// length of got. A failed ASSERT returns from this helper only; the calling test goes on to its
// next column.
void expect_bits(const std::vector<double>& got, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(bits(got[i]), bits(expected[i])) << what << " row " << i << ": " << got[i] << " vs " << expected[i];
}

// The example's rainfall as 'date,rainfall', first rows only.
std::string example_rainfall(std::size_t rows)
{
    const std::vector<std::string> lines = split(read_file(EXAMPLE_CSV), '\n');
    std::string csv = "date,rainfall\n";
    for (std::size_t i = 1; i <= rows && i < lines.size(); ++i)
        csv += lines[i].substr(0, lines[i].rfind(',')) + "\n";
    return csv;
}

// Reads the amounts back from the text that example_rainfall builds, so a routine called in the
// test gets the numbers that text stands for, with no second way of reading the example.
std::vector<double> example_rainfall_values(std::size_t rows)
{
    return column_of(parse_output(example_rainfall(rows)), 0);
}

// Date code text of start + minutes, by the C library's UTC calendar.
std::string stamp_after(int y, int mo, int d, int h, int mi, long long minutes)
{
    // Zero-initialised so that the fields not set below, seconds and the daylight saving flag
    // among them, hold 0. struct tm counts years from 1900 and months from 0, hence the two
    // subtractions here and the matching additions when printing.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    // timegm reads the fields as UTC, so the time zone of the machine and its clock changes cannot
    // move a stamp. The offset is then plain seconds: 2001-01-01 00:00 plus 1440 minutes is 86400
    // seconds later and prints as 200101020000.
    const std::time_t base = timegm(&t);
    const std::time_t at = base + static_cast<std::time_t>(minutes) * 60;
    std::tm out{};
    gmtime_r(&at, &out);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday,
                  out.tm_hour, out.tm_min);
    return text;
}

// ---- convdate -----------------------------------------------------------------

TEST_F(CliTest, ConvdateEqualsTheRoutineInBothModesAndTracesOnlyOnRequest)
{
    // Mode 0 turns date codes into day numbers and mode 1 does the reverse. The lists mix ordinary
    // values with odd ones: 190002290000 names a 29 February that 1900 did not have, 200613010000
    // a month 13, and there are zero, negative and huge inputs. The expectation is whatever the
    // routine returns, so these cases pin agreement between command and routine, not a meaning for
    // bad dates.
    const struct {
        int mode;
        std::vector<double> values;
    } cases[] = {
        {0, {200601011230.0, 200601010000.0, 190001010000.0, 190002290000.0, 200613010000.0, 0.0, -5.0, 1e30,
             190001010002.0}},
        {1, {38718.520833333336, 36525.75, 1461.0, 60.0, 73110.0, 0.5, -1.0, 38718.9999, 1.0013888888888889}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        std::string input = "value\n";
        for (double v : c.values)
            input += format_number(v) + "\n";
        // Filled inside the lambda below: one call of the routine yields both the expected values
        // and the expected trace text.
        std::vector<double> expected(c.values.size());
        const std::string trace = captured_stdout([&] {
            c_CONVDATE(static_cast<int>(c.values.size()), &c.mode, c.values.data(), expected.data());
        });

        const Outcome plain = orvalis({"convdate", "--mode", std::to_string(c.mode)}, input);
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.err, "");
        const Table t = parse_output(plain.out);
        EXPECT_EQ(t.header, (std::vector<std::string>{"input", "converted"}));
        expect_bits(column_of(t, 0), expected, "converted");
        // The first output column echoes the input, and the parser files it under dates as text.
        // Reading it back to the same bits shows that the number was printed with enough digits to
        // lose nothing.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(bits(std::strtod(t.dates[i].c_str(), nullptr)), bits(c.values[i]));

        // Same input, now with the trace asked for: standard output must not change by a byte, and
        // standard error must hold exactly what the routine printed in this process, with nothing
        // added.
        const Outcome traced = orvalis({"convdate", "--mode", std::to_string(c.mode), "--trace"}, input);
        EXPECT_EQ(traced.status, 0);
        EXPECT_EQ(traced.out, plain.out);
        EXPECT_EQ(traced.err, trace);
    }
}

// ---- gr2m, propag ----------------------------------------------------------------

TEST_F(CliTest, Gr2mEqualsTheRoutineAtEachPercolationScale)
{
    // Three years of smooth seasonal values; 0.52 per month is close to 2 pi / 12, so the wave
    // repeats about once a year. Rainfall runs between 5 and 75 and PE between 10 and 110, except
    // for one negative value in each series, at months 7 and 20, to show that command and routine
    // treat such values alike.
    std::vector<double> P, E;
    for (int m = 0; m < 36; ++m) {
        P.push_back(m == 7 ? -1.0 : 40.0 + 35.0 * std::sin(m * 0.52));
        E.push_back(m == 20 ? -99.0 : 60.0 - 50.0 * std::cos(m * 0.52));
    }
    // The same values dated at each step.
    const auto write_series = [&](double step) {
        // The file is written anew for each case because the dates have to advance by the step
        // under test, while the 36 pairs of values stay the same.
        const std::vector<std::string> dates = calendar_dates({2001, 1, 1, 0, 0}, step, 36);
        std::string csv = "date,rainfall,pe\n";
        for (int m = 0; m < 36; ++m)
            csv += dates[m] + "," + format_number(P[m]) + "," + format_number(E[m]) + "\n";
        write_file(dir / "monthly.csv", csv);
    };
    // The first case passes neither --step nor --fill, so its 720 and {0.6, 0.7} are the defaults
    // the command must apply by itself. The other two state their values and expect the command to
    // pass them through unchanged.
    const struct {
        std::vector<std::string> options;
        double step;
        std::vector<double> params, fill;
    } cases[] = {
        {{}, 720.0, {400, 0.9}, {0.6, 0.7}},
        {{"--step", "24", "--fill", "1.5,-0.2"}, 24.0, {250, 1.3}, {1.5, -0.2}},
        {{"--step", "6", "--fill", "0.3,0.3"}, 6.0, {0.2, 12}, {0.3, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        write_series(c.step);
        std::vector<std::string> args = {"gr2m", "monthly.csv", "--params", join(c.params)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const int n = static_cast<int>(P.size());
        // The case table is const, so the routine gets local, writable copies of the parameters
        // and fill levels. The five result vectors are sized to n beforehand because the routine
        // receives bare pointers and no capacity.
        std::vector<double> params = c.params, fill = c.fill, R(n), S(n), Q(n), F(n), Pr(n);
        double step = c.step;
        c_GR2M(n, &step, params.data(), P.data(), E.data(), R.data(), S.data(), Q.data(), fill.data(), F.data(),
               Pr.data());
        const Table t = parse_output(o.out);
        EXPECT_EQ(t.header, (std::vector<std::string>{"date", "flow", "production_store", "routing_store", "exchange",
                                                      "effective_rainfall"}));
        // The columns do not follow the argument order of the routine: it takes R before S, while
        // the output gives the production store S before the routing store R. Swapping the two
        // here would compare the wrong stores.
        expect_bits(column_of(t, 0), Q, "flow");
        expect_bits(column_of(t, 1), S, "production store");
        expect_bits(column_of(t, 2), R, "routing store");
        expect_bits(column_of(t, 3), F, "exchange");
        expect_bits(column_of(t, 4), Pr, "effective rainfall");
    }
}

// Runs the command and the routine over the four accepted modes, 11, 12, 21 and 22, on 400 days of
// example rainfall used as inflow, and compares both result series.
TEST_F(CliTest, PropagEqualsTheRoutineForEveryKindOfHydrographAndStore)
{
    std::vector<double> inflow = example_rainfall_values(400);
    // One negative inflow in the middle of the series, so that agreement is also checked at a
    // negative value and in the steps after it.
    inflow[10] = -3.0;
    // This input has no header line: the first row is already data, which the command must accept
    // and must not drop.
    std::string csv;
    for (std::size_t i = 0; i < inflow.size(); ++i)
        csv += stamp_after(2001, 1, 1, 0, 0, static_cast<long long>(i) * 1440) + "," + format_number(inflow[i]) + "\n";
    // Besides ordinary settings the cases reach the edges: a lag of 0, a negative store parameter,
    // and a lag of 400, equal to the number of rows in the series.
    const struct {
        double mode, lag, store;
    } cases[] = {{11, 2.25, 3}, {12, 2.25, 30}, {21, 1.5, 3}, {22, 0, 12.7}, {21, 0, -3}, {12, 400, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(format_number(c.mode) + " " + format_number(c.lag) + " " + format_number(c.store));
        const Outcome o = orvalis({"propag", "--mode", format_number(c.mode), "--lag", format_number(c.lag), "--store",
                                   format_number(c.store)},
                                  csv);
        ASSERT_EQ(o.status, 0) << o.err;
        const int n = static_cast<int>(inflow.size());
        std::vector<double> out(n), level(n);
        // Order matters: the routine reads the lag first and the store parameter second.
        const double params[2] = {c.lag, c.store};
        c_PROPAG(n, &c.mode, params, inflow.data(), out.data(), level.data());
        const Table t = parse_output(o.out);
        EXPECT_EQ(t.header, (std::vector<std::string>{"date", "outflow", "store_level"}));
        expect_bits(column_of(t, 0), out, "outflow");
        expect_bits(column_of(t, 1), level, "store level");
    }
}

// ---- etp ----------------------------------------------------------------------------

TEST_F(CliTest, EtpEqualsTheRoutineAndStampsEveryValueExactly)
{
    // Each case gives its start twice, as the text for the command line and as calendar fields for
    // the expected stamps. The steps run from a quarter of an hour to 48 hours, with starts away
    // from midnight, a southern latitude and runs across year ends. The start on 2004-02-27 with
    // 48 hours must give 29 February and then 2 March.
    const struct {
        double step;
        const char* start;
        int y, mo, d, h, mi;
        int values;
        std::vector<std::string> lat;
        double lat_rad;
    } cases[] = {
        {24, "2001-01-01", 2001, 1, 1, 0, 0, 800, {"--lat", "0.8"}, 0.8},
        {3, "200012310000", 2000, 12, 31, 0, 0, 8 * 1100, {"--lat-deg", "46.2"}, 46.2 * (kPi / 180.0)},
        {1, "200106010030", 2001, 6, 1, 0, 30, 24 * 400, {"--lat-deg", "-33.9"}, -33.9 * (kPi / 180.0)},
        {36, "2001-03-01", 2001, 3, 1, 0, 0, 30, {"--lat", "0.8"}, 0.8},
        {48, "2004-02-27", 2004, 2, 27, 0, 0, 5, {"--lat", "0.8"}, 0.8},
        {24, "200101011200", 2001, 1, 1, 12, 0, 10, {"--lat", "0.8"}, 0.8},
        {0.25, "2001-07-01", 2001, 7, 1, 0, 0, 200, {"--lat", "0.8"}, 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " step " + format_number(c.step));
        std::vector<std::string> args = {"etp", "--values", std::to_string(c.values), "--step", format_number(c.step),
                                         "--temps", kTemps, "--start", c.start};
        args.insert(args.end(), c.lat.begin(), c.lat.end());
        const Outcome o = orvalis(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");

        std::vector<double> expected(c.values);
        // With an offset of 0 the stamp is the start itself as a twelve-digit code, the form in
        // which the routine takes dates: 2001-06-01 00:30 becomes 200106010030.0. That is far
        // below 2^53, so the double holds it exactly.
        const double start = std::strtod(stamp_after(c.y, c.mo, c.d, c.h, c.mi, 0).c_str(), nullptr);
        // The routine prints trace lines on standard output. Capturing and dropping them keeps
        // them out of the test log; only the values in expected are wanted here.
        captured_stdout([&] { c_ETP(c.values, &c.step, &c.lat_rad, kTempValues.data(), &start, expected.data()); });
        const Table t = parse_output(o.out);
        EXPECT_EQ(t.header, (std::vector<std::string>{"date", "pe"}));
        expect_bits(column_of(t, 0), expected, "pe");
        ASSERT_EQ(t.dates.size(), static_cast<std::size_t>(c.values));
        // Each stamp is computed from the start, not from the stamp before it, so no error can
        // build up along the series. At a step of 0.25 hours, value 3 lies 3 * 0.25 * 60 = 45
        // minutes after the start.
        for (int i = 0; i < c.values; ++i)
            ASSERT_EQ(t.dates[i], stamp_after(c.y, c.mo, c.d, c.h, c.mi, std::llround(i * c.step * 60.0)))
                << "value " << i;
    }

    // --days counts values of the step.
    const Outcome by_days =
        orvalis({"etp", "--days", "3", "--step", "6", "--lat", "0.8", "--temps", kTemps, "--start", "2001-01-01"});
    // Three days at a step of 6 hours are 3 * 24 / 6 = 12 values, so both calls must print the
    // same text.
    const Outcome by_values =
        orvalis({"etp", "--values", "12", "--step", "6", "--lat", "0.8", "--temps", kTemps, "--start", "2001-01-01"});
    EXPECT_EQ(by_days.status, 0) << by_days.err;
    EXPECT_EQ(by_days.out, by_values.out);
    // Twelve rows and the header line. The final newline adds no empty item to the split.
    EXPECT_EQ(split(by_days.out, '\n').size(), 13u);
}

// pe-oudin: each row's PE from its own date and temperature, as the routine
// gives it for the series, to the bit; dates copied as written; refusals.
TEST_F(CliTest, PeOudinEqualsTheRoutineRowByRow)
{
    const int n = 400;
    std::string input = "date,temperature\n";
    std::vector<double> T(n);
    for (int i = 0; i < n; ++i) {
        // Temperatures swing between -4 and 22 over roughly a year, since 0.0172 is close to 2 pi
        // / 365. The cold part makes sure that days below zero are compared too.
        T[i] = 9.0 - 13.0 * std::cos(i * 0.0172);
        // From 30 December 1999 across the leap day of 2000.
        // Date codes and YYYY-MM-DD in turn.
        const std::string code = stamp_after(1999, 12, 30, 0, 0, i * 1440LL);
        // Turns 199912300000 into 1999-12-30 by cutting year, month and day out of the code; the
        // hour and minute digits are dropped, which loses nothing because the rows fall on
        // midnight.
        const std::string day = code.substr(0, 4) + "-" + code.substr(4, 2) + "-" + code.substr(6, 2);
        input += (i % 2 ? code : day) + "," + format_number(T[i]) + "\n";
    }
    std::vector<double> expected(n);
    // The library call gets a single start date and takes one value per day from it, whereas the
    // command reads a date on each row. The two can be compared row by row only because the input
    // rows are consecutive days.
    ASSERT_EQ(orvalis_pe_oudin(n, 46.2 * (kPi / 180.0), 199912300000.0, T.data(), expected.data()), ORVALIS_OK);
    const Outcome o = orvalis({"pe-oudin", "--lat-deg", "46.2"}, input);
    ASSERT_EQ(o.status, 0) << o.err;
    const Table t = parse_output(o.out);
    EXPECT_EQ(t.header, (std::vector<std::string>{"date", "pe"}));
    expect_bits(column_of(t, 0), expected, "pe");
    // Row 1 has an odd index and was written as a date code, so it must come back as a code and
    // not as YYYY-MM-DD.
    EXPECT_EQ(t.dates[1], stamp_after(1999, 12, 30, 0, 0, 1440));

    const struct {
        std::vector<std::string> args;
        std::string input, message;
    } refused[] = {
        {{"pe-oudin", "--lat", "46.2"}, "2001-01-01,3\n", "--lat: a latitude"},
        {{"pe-oudin"}, "2001-01-01,3\n", "give the latitude once"},
        {{"pe-oudin", "--lat", "0.8", "--lat-deg", "46"}, "2001-01-01,3\n", "give the latitude once"},
        {{"pe-oudin", "--lat", "0.8"}, "2001-01-01,3\n2001-01-03,4\n", "<stdin>:2: date 2001-01-03"},
    };
    for (const auto& r : refused) {
        const Outcome bad = orvalis(r.args, r.input);
        // A refused run ends with status 2 and leaves standard output empty, so a program reading
        // from a pipe never gets part of a series. The message is searched for as a fragment here,
        // not compared whole.
        EXPECT_EQ(bad.status, 2) << r.message;
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find(r.message), std::string::npos) << bad.err;
    }
}

// Takes the trace that ETP prints in this process as the reference, then checks that etp shows it
// on request only, and that gr4j with computed PE shows the same text.
TEST_F(CliTest, TraceLinesGoToStandardErrorWithTraceAndNowhereWithout)
{
    const std::vector<std::string> args = {"etp",     "--values", "30",    "--step", "12",         "--lat-deg", "46.2",
                                           "--temps", kTemps,     "--start", "2001-01-01"};
    const double step = 12.0, lat = 46.2 * (kPi / 180.0), start = 200101010000.0;
    std::vector<double> pe(30);
    const std::string trace = captured_stdout([&] { c_ETP(30, &step, &lat, kTempValues.data(), &start, pe.data()); });
    // Guards the comparisons below: were the reference trace empty, a command that traced nothing
    // would pass them as well.
    ASSERT_NE(trace.find("TEMPinteg[11]="), std::string::npos);

    const Outcome quiet = orvalis(args);
    std::vector<std::string> traced_args = args;
    traced_args.push_back("--trace");
    const Outcome traced = orvalis(traced_args);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    ASSERT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(traced.err, trace);
    EXPECT_EQ(traced.out, quiet.out);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: the output opens with its header, not with a trace line.
    EXPECT_EQ(quiet.out.rfind("date,pe\n", 0), 0u);

    // GR4J on computed PE traces the same way, on rainfall at the same step.
    const std::vector<std::string> half_days = calendar_dates({2001, 1, 1, 0, 0}, 12.0, 30);
    // Daily amounts placed on half-day dates. Their size has no bearing on the trace, which
    // depends on the number of rows, the start, the step, the latitude and the temperatures, all
    // equal to those of the etp run above.
    const std::vector<double> rain = example_rainfall_values(30);
    std::string rain_csv = "date,rainfall\n";
    for (std::size_t i = 0; i < rain.size(); ++i)
        rain_csv += half_days[i] + "," + format_number(rain[i]) + "\n";
    write_file(dir / "rain.csv", rain_csv);
    const Outcome model = orvalis({"gr4j", "rain.csv", "--params", "350,0,90,1.7", "--step", "12", "--lat-deg", "46.2",
                                   "--temps", kTemps, "--trace"});
    ASSERT_EQ(model.status, 0) << model.err;
    // Equality with the ETP trace also shows that the gr4j run puts nothing else on standard
    // error.
    EXPECT_EQ(model.err, trace);
    EXPECT_EQ(model.out.rfind("date,flow,", 0), 0u);
}

// ---- PE from ETP, PE files, pipelines ----------------------------------------------

TEST_F(CliTest, ModelsTakePeFromEtpFromAPeFileOrThroughAPipeAlike)
{
    const std::size_t n = 500;
    write_file(dir / "rain.csv", example_rainfall(n));
    const std::vector<double> rain = example_rainfall_values(n);
    const double lat = 46.2 * (kPi / 180.0), start = 200101010000.0, day = 24.0;
    std::vector<double> pe(n);
    captured_stdout([&] { c_ETP(static_cast<int>(n), &day, &lat, kTempValues.data(), &start, pe.data()); });
    // The fill levels 0.6 and 0.7 are not passed on the command lines below, so the comparison
    // relies on gr4j using them by default.
    std::vector<double> params = {350, 0, 90, 1.7}, fill = {0.6, 0.7}, R(n), S(n), Q(n), F(n), Pr(n);
    c_GR4J(static_cast<int>(n), &day, params.data(), rain.data(), pe.data(), R.data(), S.data(), Q.data(), fill.data(),
           F.data(), Pr.data());

    const Outcome computed =
        orvalis({"gr4j", "rain.csv", "--params", "350,0,90,1.7", "--lat-deg", "46.2", "--temps", kTemps});
    ASSERT_EQ(computed.status, 0) << computed.err;
    EXPECT_EQ(computed.err, "");
    // The reference for the whole test: once this output matches the routine, the piped and file
    // variants need only match its text.
    expect_bits(column_of(parse_output(computed.out), 0), Q, "flow on computed PE");

    // The quoted $ORVALIS is left for the shell to expand. kTemps can stand unquoted because it
    // holds digits, dots and commas only.
    const std::string etp = "\"$ORVALIS\" etp --values 500 --start 2001-01-01 --lat-deg 46.2 --temps " + kTemps;
    // PE arrives on standard input through '-', while the rainfall comes from a file; both cannot
    // share standard input.
    const Outcome piped = shell(etp + " | \"$ORVALIS\" gr4j --params 350,0,90,1.7 --pe-from - rain.csv");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    // The texts match in full, dates included, so the output must keep the dates as the rainfall
    // file writes them, even though etp writes date codes.
    EXPECT_EQ(piped.out, computed.out);
    // Traced on the way, the pipe still carries clean CSV.
    const Outcome traced_file =
        shell(etp + " --trace 2>trace.txt | \"$ORVALIS\" gr4j --params 350,0,90,1.7 --pe-from - rain.csv");
    EXPECT_EQ(traced_file.out, computed.out);
    // The trace was sent to a file of its own. Finding a known fragment there proves that tracing
    // was really on while the pipe carried the same CSV.
    EXPECT_NE(read_file(dir / "trace.txt").find("dateDep="), std::string::npos);

    // PE from a file: its date codes match the rainfall's YYYY-MM-DD dates.
    const Outcome pe_file = shell(etp + " >pe.csv && \"$ORVALIS\" gr4j --params 350,0,90,1.7 --pe-from pe.csv rain.csv");
    EXPECT_EQ(pe_file.out, computed.out);

    // GR2M at its monthly default step on computed PE: monthly rows get the
    // totals of the daily values over their calendar months.
    std::string months = "date,rainfall\n";
    std::vector<double> monthly_rain, monthly_pe;
    // February has 28 days in both years covered, 2001 and 2002, so the table serves them alike
    // and the days add up to 2 * 365 = 730, the length of the daily series.
    const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const double day_step = 24.0, lat2 = 0.8, start2 = 200101010000.0;
    std::vector<double> daily(730);
    captured_stdout([&] { c_ETP(730, &day_step, &lat2, kTempValues.data(), &start2, daily.data()); });
    // Runs on across the months without a reset, so each month starts at the day after the last
    // one summed.
    int day_index = 0;
    for (int m = 0; m < 24; ++m) {
        char date[16];
        // Month 13 of the count gives year 2001 + 13 / 12 = 2002 and month 13 % 12 + 1 = 2, hence
        // 2002-02-01.
        std::snprintf(date, sizeof date, "%04d-%02d-01", 2001 + m / 12, m % 12 + 1);
        monthly_rain.push_back(40.0 + 7.0 * (m % 5));
        months += std::string(date) + "," + join({monthly_rain.back()}) + "\n";
        double total = 0.0;
        // The days are added one by one from the first to the last, starting at zero.
        // Floating-point sums depend on their order, and the flows compared below must match to
        // the bit, so adding in another order could break the test.
        for (int d = 0; d < month_days[m % 12]; ++d) total += daily[day_index++];
        monthly_pe.push_back(total);
    }
    write_file(dir / "months.csv", months);
    const Outcome monthly = orvalis({"gr2m", "months.csv", "--params", "400,0.9", "--lat", "0.8", "--temps", kTemps});
    ASSERT_EQ(monthly.status, 0) << monthly.err;
    // The routine is told 720 hours, a month of 30 days, for every row, although the PE totals
    // follow the true lengths of 28 to 31 days. The command is run without --step and must reach
    // the same setting.
    const double month = 720.0;
    std::vector<double> p2 = {400, 0.9}, fill2 = {0.6, 0.7}, Q2(24), S2(24), R2(24), F2(24), Pr2(24);
    c_GR2M(24, &month, p2.data(), monthly_rain.data(), monthly_pe.data(), R2.data(), S2.data(), Q2.data(),
           fill2.data(), F2.data(), Pr2.data());
    expect_bits(column_of(parse_output(monthly.out), 0), Q2, "GR2M flow on monthly PE totals");
    // Dates that do not increase cannot be totalled.
    write_file(dir / "back.csv", "2001-02-01,10\n2001-01-01,10\n");
    // The second row lies a month before the first. The message names both dates and their lines,
    // and no output appears, so the check has to come before any row is printed.
    const Outcome back = orvalis({"gr2m", "back.csv", "--params", "400,0.9", "--lat", "0.8", "--temps", kTemps});
    EXPECT_EQ(back.status, 2);
    EXPECT_EQ(back.err, "orvalis gr2m: back.csv:2: date 2001-01-01 is not after 2001-02-01 on line 1\n");
    EXPECT_EQ(back.out, "");
}

// ---- the rain generator ------------------------------------------------------------------

TEST_F(CliTest, GeneparEqualsTheRoutineAndGivesTheCommittedTable)
{
    // 1826 days from 2001-01-01 are the five years to the end of 2005: 5 * 365 plus the leap day
    // of 2004.
    const std::size_t n = 1826;
    write_file(dir / "rain.csv", example_rainfall(n));
    const std::vector<double> rain = example_rainfall_values(n);
    const Outcome o = orvalis({"genepar", "rain.csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The text itself must equal the committed table, so a change in number formatting shows here
    // even when the values stay the same.
    EXPECT_EQ(o.out, read_file(RAIN_TABLE_CSV));

    // Without --start the first row's date counts. The second case puts another start in its
    // place, although the rows still begin in January. The third reads 40 rows from standard input
    // and gives a time of day, 06:30, which the command must drop: the routine is called with
    // midnight. That run also passes through February of a leap year.
    const struct {
        std::vector<std::string> args;
        double start;
        std::size_t rows;
    } cases[] = {{{"genepar", "rain.csv"}, 200101010000.0, n},
                 {{"genepar", "rain.csv", "--start", "2001-02-28"}, 200102280000.0, n},
                 {{"genepar", "--start", "200401310630"}, 200401310000.0, 40}};
    for (const auto& c : cases) {
        const Outcome run = orvalis(c.args, example_rainfall(c.rows));
        ASSERT_EQ(run.status, 0) << run.err;
        // The table has 7 rows of 8 columns, so the routine needs room for 56 values.
        std::vector<double> expected(56);
        // Only the first c.rows amounts are used, so the long rainfall vector serves the 40-row
        // case too.
        c_GENEPAR(static_cast<int>(c.rows), &c.start, rain.data(), expected.data());
        const std::vector<double> table = orvalis::io::parse_rain_table({"out", run.out});
        expect_bits(table, expected, "table");
    }
}

// Rebuilds the random numbers in the test, calls the routine with them and expects the command to
// give the same rainfall. This fixes the order of the draws and their scaling as part of the
// command's behaviour: a change in either would alter the series that a given seed produces.
TEST_F(CliTest, GenepluieDrawsClassNumbersThenAmountNumbersFromMt19937)
{
    // The seeds include 0 and 4294967295, the two ends of the 32-bit range, and one run lasts a
    // single day. The start at noon must act like midnight of that day, as its code shows, and its
    // 60 days cross 29 February 2004.
    const struct {
        const char* start;
        double code;
        int days;
        std::uint32_t seed;
        double first;
    } cases[] = {{"2001-01-01", 200101010000.0, 400, 7, 0.0},
                 {"200402281200", 200402280000.0, 60, 0, 25.0},
                 {"2001-02-28", 200102280000.0, 1, 4294967295u, 3.5}};
    const std::vector<double> table = orvalis::io::parse_rain_table({"table", read_file(RAIN_TABLE_CSV)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const Outcome o = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", c.start, "--days",
                                   std::to_string(c.days), "--seed", std::to_string(c.seed), "--first",
                                   format_number(c.first)});
        ASSERT_EQ(o.status, 0) << o.err;
        std::mt19937 generator(c.seed);
        // Two numbers per day, stored column by column: for 400 days, items 0 to 399 choose the
        // classes and items 400 to 799 the amounts. Drawing the pair for one day at a time would
        // give another series.
        std::vector<double> U(2 * c.days);
        for (double& u : U) // column 1 (class of each day), then column 2 (amounts)
            u = (static_cast<double>(generator()) + 0.5) / 4294967296.0;
        std::vector<double> expected(c.days);
        c_GENEPLUIE(c.days, &c.code, U.data(), table.data(), &c.first, expected.data());
        const Table t = parse_output(o.out);
        EXPECT_EQ(t.header, (std::vector<std::string>{"date", "rainfall"}));
        expect_bits(column_of(t, 0), expected, "rainfall");
        // One row a day from the start's day, YYYY-MM-DD.
        const long long code = static_cast<long long>(c.code);
        // Checks the first and the last date; for the run of one day they are the same row. The
        // divisions cut the code apart: 200101010000 / 100000000 is 2001, / 1000000 % 100 is month
        // 1 and / 10000 % 100 is day 1.
        for (int i : {0, c.days - 1}) {
            const std::string stamp = stamp_after(static_cast<int>(code / 100000000), static_cast<int>(code / 1000000 % 100),
                                                  static_cast<int>(code / 10000 % 100), 0, 0, i * 1440LL);
            EXPECT_EQ(t.dates.at(i), stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2));
        }
    }
    const Outcome a = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-01-01", "--days", "50"});
    const Outcome b = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-01-01", "--days", "50",
                               "--seed", "1"});
    const Outcome other = orvalis({"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-01-01", "--days", "50",
                                   "--seed", "2"});
    EXPECT_EQ(a.out, b.out); // the default seed is 1
    // Without this check, a command that ignored --seed altogether would pass the equality above.
    EXPECT_NE(a.out, other.out);
}

// ---- series utilities ----------------------------------------------------------------------

TEST_F(CliTest, CorrigeAvrgAndAregEqualTheirRoutines)
{
    // Negative values stand at the start, inside the series as a pair and as a single value, and
    // at the end. So both modes meet gaps with a neighbour on one side only as well as gaps
    // between two values; the zero must be told apart from the negatives.
    const std::vector<double> x = {-1, -2, 4, 0, -1, -1, 7, 3, -5, 2, -1, -1};
    std::string csv;
    for (std::size_t i = 0; i < x.size(); ++i)
        csv += stamp_after(2001, 1, 1, 0, 0, static_cast<long long>(i) * 1440) + "," + format_number(x[i]) + "\n";
    // Mode 1 carries the last value forward and mode 2 interpolates linearly. The routine takes
    // the mode as a double, so the loop variable can be passed by address.
    for (double mode : {1.0, 2.0}) {
        const Outcome o = orvalis({"corrige", "--mode", format_number(mode)}, csv);
        ASSERT_EQ(o.status, 0) << o.err;
        std::vector<double> y(x.size());
        c_CORRIGE(static_cast<int>(x.size()), x.data(), &mode, y.data());
        const Table t = parse_output(o.out);
        EXPECT_EQ(t.header, (std::vector<std::string>{"date", "corrected"}));
        expect_bits(column_of(t, 0), y, "corrected, mode " + format_number(mode));
    }

    // The text lists the matrix by rows and values lists it by columns, the layout the routine
    // reads: the first column of the first case is 1, -999, 3. That case has a row made up of the
    // code alone. The second sets the code to 0 and includes a -0, which compares equal to 0 but
    // has other bits. The first has a header and the other two have none.
    const struct {
        double code;
        std::string matrix;
        int m, n;
        std::vector<double> values; // column-major
    } matrices[] = {
        {-999, "a,b,c\n1,2,-999\n-999,-999,-999\n3,-4,5.5\n", 3, 3, {1, -999, 3, 2, -999, -4, -999, -999, 5.5}},
        {0, "0,-0\n2,0\n", 2, 2, {0, 2, -0.0, 0}},
        {-1, "7\n-1\n", 2, 1, {7, -1}},
    };
    for (const auto& c : matrices) {
        const Outcome o = orvalis({"avrg", "--code", format_number(c.code)}, c.matrix);
        ASSERT_EQ(o.status, 0) << o.err;
        std::vector<double> mean(c.m), rms(c.m);
        c_AVRG(c.m, c.n, &c.code, c.values.data(), mean.data(), rms.data());
        // The means come without a date column, so the lines are split by hand instead of going
        // through the table parser: one header line and one line per matrix row.
        const std::vector<std::string> lines = split(o.out, '\n');
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.m + 1));
        EXPECT_EQ(lines[0], "mean,rms");
        for (int i = 0; i < c.m; ++i) {
            const std::vector<std::string> f = split(lines[i + 1], ',');
            EXPECT_EQ(bits(std::strtod(f.at(0).c_str(), nullptr)), bits(mean[i])) << c.matrix << " row " << i;
            EXPECT_EQ(bits(std::strtod(f.at(1).c_str(), nullptr)), bits(rms[i])) << c.matrix << " row " << i;
        }
    }

    const std::vector<double> series = example_rainfall_values(60);
    // Series of 1 and 3 values are also run with 4 lead times, so the lead time can exceed the
    // length of the series.
    for (std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{60}})
        for (int leads : {1, 4}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", L " + std::to_string(leads));
            std::string in;
            for (std::size_t i = 0; i < n; ++i)
                in += stamp_after(2001, 1, 1, 0, 0, static_cast<long long>(i) * 1440) + ","
                      + format_number(series[i]) + "\n";
            const Outcome o = orvalis({"areg", "--coefs", "0.5,0.3,-0.2", "--leads", std::to_string(leads)}, in);
            ASSERT_EQ(o.status, 0) << o.err;
            const double coefs[3] = {0.5, 0.3, -0.2}, L = leads;
            // Room for the observed series and one column per lead time, each n values long and
            // stored one after the other.
            std::vector<double> table(n * (leads + 1));
            c_AREG(static_cast<int>(n), coefs, &L, series.data(), table.data());
            const Table t = parse_output(o.out);
            std::vector<std::string> header = {"date", "observed"};
            for (int k = 1; k <= leads; ++k)
                header.push_back("lead_" + std::to_string(k));
            EXPECT_EQ(t.header, header);
            // Column k occupies items k * n up to (k + 1) * n: with n = 3 the second lead time
            // sits in items 6 to 8. Column 0 holds the observed values, so the k of the loop is
            // also the column number in the output.
            for (int k = 0; k <= leads; ++k)
                expect_bits(column_of(t, k), std::vector<double>(table.begin() + k * n, table.begin() + (k + 1) * n),
                            "column " + std::to_string(k));
        }
}

// ---- bad input --------------------------------------------------------------------------

struct BadRun {
    // Shown when a check fails, to tell which of the many runs was at fault.
    const char* label;
    std::vector<std::string> args;
    std::string input; // standard input, also written to in.csv
    // The whole of standard error apart from its final newline, so the wording, the file name and
    // the line number are all fixed by it.
    std::string message;
};

// Builds the list when the test runs, since two of the inputs are derived from the rain table read
// from disk.
std::vector<BadRun> bad_runs()
{
    const std::string days = "2001-01-01,1\n2001-01-02,2\n";
    const std::vector<std::string> site = {"--lat", "0.8", "--temps", kTemps};
    // Takes the arguments by value and appends a valid latitude and temperatures, so the mistake
    // under test is the only one in the run.
    auto with_site = [&](std::vector<std::string> a) {
        a.insert(a.end(), site.begin(), site.end());
        return a;
    };
    const std::string table = read_file(RAIN_TABLE_CSV);
    std::string marked = table;
    // Replaces the first field of the first data row. The field starts just after the first
    // newline and its length is the distance to the next comma less one: with the newline at 5 and
    // the comma at 10, 10 - 5 - 1 = 4 characters go.
    marked.replace(marked.find('\n') + 1, marked.find(',', marked.find('\n')) - marked.find('\n') - 1, "-9.999");
    return {
        {"convdate mode 2", {"convdate", "--mode", "2"}, "1\n", "orvalis convdate: --mode: expected 0 (date codes to day numbers) or 1 (day numbers to date codes), got 2"},
        {"convdate bad value", {"convdate", "--mode", "0"}, "200601010000\nabc\n", "orvalis convdate: <stdin>:2: cannot read value 'abc'"},
        {"convdate two columns", {"convdate", "--mode", "1", "in.csv"}, "1,2\n", "orvalis convdate: in.csv:1: expected 1 column, found 2"},
        {"gr2m three parameters", {"gr2m", "--params", "1,2,3"}, "2001-01-01,1,1\n", "orvalis gr2m: --params: expected 2 numbers X1,X2, got 3"},
        {"gr2m missing PE", {"gr2m", "--params", "400,1", "in.csv"}, "2001-01-01,1\n", "orvalis gr2m: in.csv:1: missing PE column (expected 3 columns, found 2)"},
        {"gr2m step of zero", {"gr2m", "--params", "400,1", "--step", "0"}, "2001-01-01,1,1\n", "orvalis gr2m: --step: the time step must be a positive number of hours, got 0"},
        {"propag mode not whole", {"propag", "--mode", "1.5", "--lag", "1", "--store", "2"}, days, "orvalis propag: --mode: expected 11, 12, 21 or 22, got 1.5"},
        {"propag undocumented mode", {"propag", "--mode", "31", "--lag", "1", "--store", "2"}, days, "orvalis propag: --mode: expected 11, 12, 21 or 22, got 31"},
        {"propag no lag", {"propag", "--mode", "11", "--store", "2"}, days, "orvalis propag: --lag is required"},
        {"propag extra column", {"propag", "--mode", "11", "--lag", "1", "--store", "2"}, "2001-01-01,1,2\n", "orvalis propag: <stdin>:1: expected 2 columns, found 3"},
        {"etp days and values", with_site({"etp", "--days", "2", "--values", "2", "--start", "2001-01-01"}), "", "orvalis etp: give the length of the series once: --days N or --values N"},
        {"etp neither", with_site({"etp", "--start", "2001-01-01"}), "", "orvalis etp: give the length of the series once: --days N or --values N"},
        {"etp step the routine refuses", with_site({"etp", "--values", "4", "--step", "5", "--start", "2001-01-01"}), "", "orvalis etp: --step 5: a time step below 24 hours must divide the day into whole steps of a minute or more"},
        {"etp step below a minute", with_site({"etp", "--values", "4", "--step", "0.01", "--start", "2001-01-01"}), "", "orvalis etp: --step 0.01: a time step below 24 hours must divide the day into whole steps of a minute or more"},
        {"etp negative step", with_site({"etp", "--values", "4", "--step", "-24", "--start", "2001-01-01"}), "", "orvalis etp: --step: the time step must be a positive number of hours, got -24"},
        {"etp days not whole steps", with_site({"etp", "--days", "1", "--step", "48", "--start", "2001-01-01"}), "", "orvalis etp: --days 1: not a whole number of steps of 48 hours"},
        {"etp eleven temperatures", {"etp", "--values", "2", "--lat", "0.8", "--temps", "1,2,3,4,5,6,7,8,9,10,11", "--start", "2001-01-01"}, "", "orvalis etp: --temps: expected 12 numbers T1,...,T12, got 11"},
        {"etp no temperatures", {"etp", "--values", "2", "--lat", "0.8", "--start", "2001-01-01"}, "", "orvalis etp: --temps is required with --lat or --lat-deg"},
        {"etp latitude beyond the pole", {"etp", "--values", "2", "--lat-deg", "95", "--temps", kTemps, "--start", "2001-01-01"}, "", "orvalis etp: --lat-deg: a latitude lies between -90 and 90 degrees, got 95"},
        {"etp two latitudes", {"etp", "--values", "2", "--lat", "0.8", "--lat-deg", "46", "--temps", kTemps, "--start", "2001-01-01"}, "", "orvalis etp: --lat and --lat-deg: give the latitude once"},
        {"etp start before 1900", with_site({"etp", "--values", "2", "--start", "1899-12-31"}), "", "orvalis etp: start 189912310000: the evapotranspiration calendar starts on 1900-01-01"},
        {"etp invalid start", with_site({"etp", "--values", "2", "--start", "2001-02-29"}), "", "orvalis etp: --start: invalid date '2001-02-29' (expected YYYY-MM-DD or YYYYMMDDhhmm)"},
        {"genepar gap in the days", {"genepar"}, days + "2001-01-04,3\n", "orvalis genepar: <stdin>:3: date 2001-01-04 is 2 days after 2001-01-02 on line 2, a gap of 1 missing step of 1 day (--fill-gaps fills it with missing values)"},
        {"genepar bad amount", {"genepar", "in.csv"}, "2001-01-01,x\n", "orvalis genepar: in.csv:1: cannot read rainfall 'x'"},
        {"genepluie short table", {"genepluie", "--table", "in.csv", "--start", "2001-01-01", "--days", "3"}, table.substr(0, table.rfind('\n', table.size() - 2) + 1), "orvalis genepluie: in.csv:7: expected 7 rows of the table, found 6"},
        {"genepluie marked table", {"genepluie", "--table", "in.csv", "--start", "2001-01-01", "--days", "3"}, marked, "orvalis genepluie: in.csv: row 1 column 1 holds -9.999, a parameter left unestimated: the table cannot generate rainfall"},
        {"genepluie no days", {"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-01-01", "--days", "0"}, "", "orvalis genepluie: --days: expected a whole number of days from 1 to 3652059 (0001-01-01 to 9999-12-31), got 0"},
        {"genepluie negative seed", {"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-01-01", "--days", "3", "--seed", "-1"}, "", "orvalis genepluie: --seed: expected a whole number from 0 to 4294967295, got -1"},
        {"genepluie negative first", {"genepluie", "--table", RAIN_TABLE_CSV, "--start", "2001-01-01", "--days", "3", "--first", "-1"}, "", "orvalis genepluie: --first: expected a rainfall amount of 0 or more, got -1"},
        {"corrige mode 3", {"corrige", "--mode", "3"}, days, "orvalis corrige: --mode: expected 1 (carry forward) or 2 (linear interpolation), got 3"},
        {"avrg ragged rows", {"avrg", "--code", "-999"}, "1,2,3\n4,5\n", "orvalis avrg: <stdin>:2: expected 3 columns as on line 1, found 2"},
        {"avrg text in the matrix", {"avrg", "--code", "-999", "in.csv"}, "c1,c2\n1,2\n3,n/a\n", "orvalis avrg: in.csv:3: cannot read value 'n/a'"},
        {"areg no lead time", {"areg", "--coefs", "0.5,0.3,0.1", "--leads", "0"}, days, "orvalis areg: --leads: expected a whole number of lead times from 1 to 1000000, got 0"},
        {"areg two coefficients", {"areg", "--coefs", "0.5,0.3", "--leads", "2"}, days, "orvalis areg: --coefs: expected 3 numbers PHI,THETA1,THETA2, got 2"},
        {"gr4j PE file of other dates", {"gr4j", "--params", "350,0,90,1.7", "--pe-from", "in.csv", "rain.csv"}, "2001-01-02,0.5\n2001-01-03,0.5\n", "orvalis gr4j: in.csv:1: date 2001-01-02 differs from the rainfall date 2001-01-01 of rain.csv:1"},
        {"gr4j PE file too short", {"gr4j", "--params", "350,0,90,1.7", "--pe-from", "in.csv", "rain.csv"}, "2001-01-01,0.5\n", "orvalis gr4j: in.csv: 1 PE rows for 2 rainfall rows of rain.csv"},
        {"gr4j PE twice", {"gr4j", "--params", "350,0,90,1.7", "--pe-from", "in.csv", "--lat", "0.8", "--temps", kTemps, "rain.csv"}, days, "orvalis gr4j: --pe-from and --lat/--lat-deg/--temps: give PE one way"},
        {"gr4j latitude without temperatures", {"gr4j", "--params", "350,0,90,1.7", "--lat", "0.8", "rain.csv"}, "", "orvalis gr4j: --temps is required with --lat or --lat-deg"},
        {"gr4j temperatures without latitude", {"gr4j", "--params", "350,0,90,1.7", "--temps", kTemps, "rain.csv"}, "", "orvalis gr4j: --lat or --lat-deg is required with --temps"},
        {"gr4j rainfall with a PE column and computed PE", {"gr4j", "--params", "350,0,90,1.7", "--lat", "0.8", "--temps", kTemps, "in.csv"}, "2001-01-01,1,2\n", "orvalis gr4j: in.csv:1: expected 2 columns, found 3"},
        {"gr4j computed PE before 1900", {"gr4j", "--params", "350,0,90,1.7", "--lat", "0.8", "--temps", kTemps, "in.csv"}, "1899-12-31,1\n", "orvalis gr4j: start 189912310000: the evapotranspiration calendar starts on 1900-01-01"},
        {"gr2m PE file and input on standard input", {"gr2m", "--params", "400,1", "--pe-from", "-"}, days, "orvalis gr2m: --pe-from: the input and the PE file cannot both be standard input"},
    };
}

// Runs each entry of bad_runs and holds it to one contract: status 2, the exact message as the
// only text on standard error, nothing on standard output and no output file.
TEST_F(CliTest, BadInputOfEverySubcommandGivesOneLineStatusTwoAndNoOutput)
{
    // The rainfall that the gr4j entries with a faulty PE source refer to; its two dates and two
    // rows appear in their messages.
    write_file(dir / "rain.csv", "2001-01-01,1\n2001-01-02,2\n");
    for (const BadRun& c : bad_runs()) {
        SCOPED_TRACE(c.label);
        // The input goes both to this file and to standard input, so an entry may use either by
        // naming in.csv or leaving it out.
        write_file(dir / "in.csv", c.input);
        std::vector<std::string> args = c.args;
        // Added to every run so that the last check means something: the command must find the
        // error before it creates the file it was told to write.
        args.push_back("--output");
        args.push_back("out.csv");
        const Outcome o = orvalis(args, c.input);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message + "\n");
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

// ---- the demo and the example table -----------------------------------------------------------

TEST_F(CliTest, DemoIsTheSubcommandsChainedAndItsSummaryAgreesWithItsSeries)
{
    // Run without --output, the demo writes its series to orvalis-demo.csv in the working
    // directory and its summary to standard output. Both are used below.
    const Outcome demo = orvalis({"demo"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(demo.err, "");
    const Table t = parse_output(read_file(dir / "orvalis-demo.csv"));
    EXPECT_EQ(t.header, (std::vector<std::string>{"date", "rainfall", "pe", "flow", "routed_flow", "production_store",
                                                  "routing_store", "exchange", "effective_rainfall", "reach_store"}));
    // Ten years of 365 days and the leap days of 2004 and 2008 make 3652.
    ASSERT_EQ(t.rows.size(), 3652u);
    EXPECT_EQ(t.dates.front(), "2001-01-01");
    EXPECT_EQ(t.dates.back(), "2010-12-31");

    // The same series from the subcommands one after the other.
    const Outcome chain = shell(
        "\"$ORVALIS\" genepluie --table " + shell_quote(RAIN_TABLE_CSV)
        + " --start 2001-01-01 --days 3652 --seed 2024 >rain.csv"
          " && \"$ORVALIS\" etp --values 3652 --start 2001-01-01 --lat-deg 46.2 --temps "
        + kTemps
        + " >pe.csv && \"$ORVALIS\" gr4j --params 350,0,90,1.7 --fill 0.6,0.7 --pe-from pe.csv rain.csv >flow.csv"
          " && cut -d, -f1,2 flow.csv | \"$ORVALIS\" propag --mode 21 --lag 1.5 --store 3");
    // The commands are joined by '&&', so a failure of one stops those after it. The last step
    // cuts the date and flow columns out of flow.csv and routes them, which makes its output the
    // routed series.
    ASSERT_EQ(chain.status, 0) << chain.err;
    const Table rain = parse_output(read_file(dir / "rain.csv"));
    const Table pe = parse_output(read_file(dir / "pe.csv"));
    const Table flow = parse_output(read_file(dir / "flow.csv"));
    const Table routed = parse_output(chain.out);
    expect_bits(column_of(t, 0), column_of(rain, 0), "rainfall");
    expect_bits(column_of(t, 1), column_of(pe, 0), "pe");
    // The demo places the routed flow between the flow and the stores, so the columns shift after
    // the first: flow goes from 0 to 2, then production store, routing store, exchange and
    // effective rainfall from 1, 2, 3, 4 to 4, 5, 6, 7. The header index is one higher because it
    // counts the date.
    for (std::size_t k = 0; k < 5; ++k)
        expect_bits(column_of(t, 2 + (k == 0 ? 0 : k + 1)), column_of(flow, k), flow.header[k + 1]);
    expect_bits(column_of(t, 3), column_of(routed, 0), "routed flow");
    expect_bits(column_of(t, 8), column_of(routed, 1), "reach store");

    // The summary's numbers are those of the series.
    double sums[5] = {0, 0, 0, 0, 0}; // rainfall, pe, flow, routed, effective rainfall + exchange
    std::size_t peak = 0;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        sums[0] += t.rows[i][0];
        sums[1] += t.rows[i][1];
        sums[2] += t.rows[i][2];
        sums[3] += t.rows[i][3];
        sums[4] += t.rows[i][7] + t.rows[i][6];
        // The strict comparison keeps the first day when two share the highest flow, and the
        // summary's date is checked against that day.
        if (t.rows[i][2] > t.rows[peak][2])
            peak = i;
    }
    // The routing store starts at 0.7 of its capacity of 90, the third model parameter and the
    // second fill level, so the change over the run is its last level less 63.
    const double routing_change = t.rows.back()[5] - 90 * 0.7;
    char line[256];
    // The order matches the first four entries of sums. The flow format stops at the opening
    // bracket because the summary goes on after it on the same line.
    const std::string formats[] = {"rainfall:     %8.1f mm\n", "PE:           %8.1f mm\n", "flow:         %8.1f mm (",
                                   "routed flow:  %8.1f mm\n"};
    for (int k = 0; k < 4; ++k) {
        std::snprintf(line, sizeof line, formats[k].c_str(), sums[k]);
        EXPECT_NE(demo.out.find(line), std::string::npos) << line << demo.out;
    }
    std::snprintf(line, sizeof line, "peak flow:    %8.2f mm/day on %s\n", t.rows[peak][2], t.dates[peak].c_str());
    EXPECT_NE(demo.out.find(line), std::string::npos) << line << demo.out;
    // The water balance of the model: effective rainfall plus exchange, less the flow and less the
    // gain of the routing store, is what has entered but not yet left. It is recomputed from the
    // series and must agree to the two decimals printed.
    std::snprintf(line, sizeof line, "= %.2f mm, still in the unit hydrographs", sums[4] - sums[2] - routing_change);
    EXPECT_NE(demo.out.find(line), std::string::npos) << line << demo.out;
    // The same balance for the reach: flow in less routed flow out, less the last level of the
    // reach store.
    std::snprintf(line, sizeof line, "reach store = %.2f mm", sums[2] - sums[3] - t.rows.back()[8]);
    EXPECT_NE(demo.out.find(line), std::string::npos) << line << demo.out;
    EXPECT_NE(demo.out.find("period:       2001-01-01 to 2010-12-31, 3652 days"), std::string::npos);

    // Deterministic, and --output elsewhere.
    const Outcome again = orvalis({"demo", "--output", "series.csv"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("series written to series.csv"), std::string::npos);
    // The second run wrote to another file, and both files must agree byte for byte, so the demo
    // may not depend on the time or on an earlier run.
    EXPECT_EQ(read_file(dir / "series.csv"), read_file(dir / "orvalis-demo.csv"));
}

// Runs the separate generator program on the example data and compares its output with the stored
// table, so that the two cannot drift apart unnoticed.
TEST_F(CliTest, RainTableGeneratorReproducesTheCommittedTable)
{
    const Outcome o = run_program(MAKE_RAIN_TABLE_PROGRAM, {EXAMPLE_CSV});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string committed = read_file(RAIN_TABLE_CSV);
    // Two empty texts would be equal, so an empty table file must stop the test before the
    // comparison.
    ASSERT_FALSE(committed.empty());
    // Comparing inside EXPECT_TRUE keeps a failure down to the hint on how to regenerate the
    // table, where EXPECT_EQ would print both texts.
    EXPECT_TRUE(o.out == committed) << "regenerate examples/rain-table.csv (see examples/README.md)";
}

// Looks for fixed words in the help texts, so facts that users build on, such as defaults, units
// and the random number formula, cannot vanish from them without a failing test.
TEST_F(CliTest, HelpNamesEverySubcommandAndTheChoicesUsersRelyOn)
{
    const Outcome top = orvalis({"--help"});
    EXPECT_EQ(top.status, 0);
    // The names are listed by hand, so a new subcommand is checked here only once its name is
    // added.
    for (const char* name : {"demo", "gr4j", "gr2m", "etp", "propag", "genepar", "genepluie", "corrige", "avrg", "areg",
                             "convdate", "--trace"})
        EXPECT_NE(top.out.find(name), std::string::npos) << name;
    const struct {
        const char* command;
        std::vector<const char*> words;
    } pages[] = {
        {"genepluie", {"std::mt19937", "(x + 0.5) / 2^32", "default 1", "row 7 column 8"}},
        {"gr2m", {"default 720", "a month of 30 days", "--pe-from", "--lat-deg"}},
        {"gr4j", {"--pe-from", "--lat", "--temps", "first row's date"}},
        {"etp", {"YYYYMMDDhhmm", "nearest minute", "Southern latitudes", "--trace"}},
        {"genepar", {"large_excess", "small_shape", "Row 7"}},
        {"areg", {"lead_1", "'observed' included"}},
        {"convdate", {"-999", "--trace"}},
    };
    for (const auto& page : pages) {
        const Outcome o = orvalis({page.command, "--help"});
        EXPECT_EQ(o.status, 0);
        // Each entry must appear as one unbroken piece of text. Wrapping the help so that a phrase
        // such as 'a month of 30 days' runs over two lines would fail the test although the words
        // are still there.
        for (const char* word : page.words)
            EXPECT_NE(o.out.find(word), std::string::npos) << page.command << ": " << word;
    }
}

} // namespace
