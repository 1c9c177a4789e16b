// Rainfall-runoff on the example series shipped with the toolbox
// (demos/data/synthetic-daily.csv, five years of daily rainfall and PE):
// "observed" flows from a GR4J catchment with measurement noise and a gap,
// GR4J calibrated on three years after a year of warm-up and judged on the
// last, GR2M on the monthly totals, and the hydrograph, flow duration curve
// and scatter of the validation year. In scilab-cli (no graphics) the plots
// are left out with a note. Load the toolbox first:
// exec("<toolbox>/loader.sce", -1).

function demo_rainfall_runoff()
    mode(-1);
    lines(0);
    data = csvRead(get_absolute_file_path("rainfall_runoff.dem.sce") + "data/synthetic-daily.csv", ..
                   ",", ".", "string", [], [], [], 1);
    dates = ISO2CODE(data(:, 1));     // date codes YYYYMMDDhhmm
    P = strtod(data(:, 2));           // rainfall, mm/day
    E = strtod(data(:, 3));           // PE, mm/day
    n = size(P, 1);
    mprintf("%s to %s: %d days, rainfall %.0f mm/year, PE %.0f mm/year\n", data(1, 1), data(n, 1), n, ..
            sum(P) / 5, sum(E) / 5);

    // Observed flows: a GR4J catchment, 10 % noise, a gap in the record.
    grand("setsd", 2001);
    truth = [420; -0.8; 110; 2.3];            // X1 (mm), X2 (mm/day), X3 (mm), X4 (days)
    Qobs = GR4J(24, truth, P, E, [0.6; 0.7]) .* (0.9 + 0.2 * grand(n, 1, "def"));
    Qobs(500:520) = -1;

    // Calibration on 2001-2004 (2001 the warm-up), validation on 2005
    // continued from the state at the end of 2004.
    calib = find(dates < ISO2CODE("2005-01-01"));
    valid = find(dates >= ISO2CODE("2005-01-01"));
    [X, nse, runs] = CALIBRATE("GR4J", 24, P(calib), E(calib), Qobs(calib), 365);
    [Qc, S, R, F, Pr, state] = GR4JSTATE(24, X, P(calib), E(calib));
    Qv = GR4JSTATE(24, X, P(valid), E(valid), state);
    [v, comp] = CRITERIA(Qv, Qobs(valid), ["NSE", "KGE"]);
    mprintf("GR4J calibrated in %d runs: X1 %.0f mm, X2 %.2f mm/day, X3 %.0f mm, X4 %.2f days (known %.0f, %.2f, %.0f, %.2f)\n", ..
            runs, X(1), X(2), X(3), X(4), truth(1), truth(2), truth(3), truth(4));
    mprintf("  NSE %.3f on 2002-2004; on 2005: NSE %.3f, KGE %.3f over %d days\n", nse, v(1), v(2), comp(1, 5));

    // GR2M on the monthly totals of the same series.
    [Pm, months, missing] = DAILY2MONTHLY(P, dates);
    Em = DAILY2MONTHLY(E, dates);
    Qom = DAILY2MONTHLY(Qobs, dates);
    [Xm, nsem] = CALIBRATE("GR2M", 720, Pm, Em, Qom, 12);
    mprintf("GR2M on %d months (%s to %s): X1 %.0f mm, X2 %.2f, NSE %.3f after a year of warm-up\n", ..
            size(Pm, 1), CODE2ISO(months(1)), CODE2ISO(months($)), Xm(1), Xm(2), nsem);

    if getscilabmode() == "NWNI" then
        mprintf("No graphics in this Scilab (scilab-cli): the hydrograph, flow duration curve and scatter are not drawn.\n");
        return
    end
    f = scf();
    f.figure_name = "ORVALIS: GR4J on the example series, 2005";
    subplot(2, 2, [1 2]);
    [f, a] = HYDROGRAPH(dates(valid), Qobs(valid), Qv, P(valid));
    title(a(1), msprintf("GR4J, validation year 2005: NSE %.3f", v(1)));
    subplot(2, 2, 3);
    FLOWDURATION(Qobs(valid), Qv);
    subplot(2, 2, 4);
    FLOWSCATTER(Qobs(valid), Qv);
endfunction

demo_rainfall_runoff();
clear demo_rainfall_runoff;
