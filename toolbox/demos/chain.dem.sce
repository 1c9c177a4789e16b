// The whole toolbox on synthetic data (no graphics, runs in scilab-cli):
// a rain generator table estimated from a synthetic record, two years of
// generated daily rainfall, PE from latitude and monthly temperatures, GR4J
// on that forcing, the flow routed downstream, GR2M on monthly totals, gaps
// filled, row statistics and forecasts of the flow. Load the toolbox first:
// exec("<toolbox>/loader.sce", -1). CONVDATE and ETP print trace lines on
// standard output.

function demo_chain()
    mode(-1);
    lines(0);
    grand("setsd", 20240601);

    // Calendar: day number of the start, and back to a date code.
    start = 200401010000;               // 1 January 2004, 00:00 (YYYYMMDDhhmm)
    day1 = CONVDATE(0, start);
    mprintf("start %.0f is day number %g, which converts back to %.0f\n", start, day1, CONVDATE(1, day1));

    // Rain generator table from a ten-year synthetic record: wet on 40% of
    // the days, exponential depths of mean 7 mm, wetter in winter.
    n = 3653;
    season = 1 + 0.4 * cos(2 * %pi * (0:n-1)' / 365.25);
    record = (grand(n, 1, "def") < 0.4 * season) .* grand(n, 1, "exp", 7);
    table = GENEPAR(199001010000, record);
    mprintf("rain generator: threshold %.2f mm, record mean %.2f mm/day\n", table(7, 1), table(7, 2));

    // Two years of daily rainfall from that table, with seeded random numbers.
    days = 731;
    P = GENEPLUIE(start, grand(days, 2, "def"), table, 0);
    // PE of the same days at 46 degrees north.
    temps = [2; 3; 6; 9; 13; 16; 19; 19; 16; 12; 6; 3];
    E = ETP(days, 24, 46 * %pi / 180, temps, start);

    // GR4J on the generated forcing, then a routing reach downstream:
    // a lag of 1.5 days into a linear store of 4 days.
    [Q, S, R] = GR4J(24, [350; -0.5; 90; 1.7], P, E, [0.6; 0.7]);
    [outflow, level] = PROPAG(11, [1.5; 4], Q);
    mprintf("\n%d days: rainfall %.0f mm, PE %.0f mm, flow %.0f mm (ratio %.2f)\n", ..
            days, sum(P), sum(E), sum(Q), sum(Q) / sum(P));
    mprintf("peak flow %.2f mm/day on day %d, routed %.2f mm/day on day %d\n", ..
            max(Q), find(Q == max(Q), 1), max(outflow), find(outflow == max(outflow), 1));

    // GR2M on 30-day totals.
    months = floor(days / 30);
    Pm = sum(matrix(P(1:30 * months), 30, months), "r")';
    Em = sum(matrix(E(1:30 * months), 30, months), "r")';
    Qm = GR2M(720, [380; 0.9], Pm, Em, [0.3; 0.5]);
    mprintf("GR2M on %d blocks of 30 days: flow %.0f mm\n", months, sum(Qm));

    // A gauge record with gaps (negative values), filled two ways.
    gauge = outflow;
    gauge(200:210) = -1;
    carried = CORRIGE(gauge, 1);
    interpolated = CORRIGE(gauge, 2);
    mprintf("gap of 11 days: carried %.2f, interpolated %.2f, routed %.2f mm\n", ..
            sum(carried(200:210)), sum(interpolated(200:210)), sum(outflow(200:210)));

    // Row statistics of the two years side by side, skipping the gap code.
    pair = [gauge(1:365), gauge(366:730)];
    [m, r] = AVRG(-1, pair);
    mprintf("mean of the two years, day by day: %.2f mm/day on average\n", mean(m));

    // ARIMA(1,1,2) forecasts of the routed flow, 1 to 3 days ahead.
    O = AREG([0.6; 0.2; 0.1], 3, outflow);
    rows = 3:days - 4;
    for k = 1:3
        err = O(rows, 1 + k) - outflow(rows + k);
        mprintf("forecast %d day(s) ahead: root mean square error %.3f mm/day\n", k, sqrt(mean(err .^ 2)));
    end
endfunction

demo_chain();
clear demo_chain;
