// Calibration demo: four years of synthetic daily rainfall and PE, flows
// "observed" on a GR4J catchment with measurement noise and gaps, GR4J
// calibrated on the first three years (the first as warm-up) and judged on
// the fourth, continued from the state at the end of the calibration
// period. Runs in scilab-cli (no graphics). Load the toolbox first:
// exec("<toolbox>/loader.sce", -1).

function demo_calibration()
    mode(-1);
    lines(0);

    // Forcing in mm per day: rain on about one day in three, exponential
    // depths of mean 8 mm, a seasonal PE curve.
    grand("setsd", 2024);
    n = 4 * 365;
    day = (1:n)';
    P = (grand(n, 1, "def") < 0.35) .* grand(n, 1, "exp", 8);
    E = 3 + 2.5 * sin(2 * %pi * (day - 80) / 365.25);

    // Observed flows: a GR4J catchment, 10 % noise, two gaps in the record.
    truth = [420; -0.8; 110; 2.3];            // X1 (mm), X2 (mm/day), X3 (mm), X4 (days)
    Qobs = GR4J(24, truth, P, E, [0.6; 0.7]) .* (0.9 + 0.2 * grand(n, 1, "def"));
    Qobs(200:230) = -1;
    Qobs(1300:1310) = %nan;

    // Calibration on years 1-3, year 1 the warm-up (the default).
    calib = 1:3 * 365;
    names = ["NSE", "KGE", "KGE2", "RMSE", "BIAS"];
    mprintf("GR4J calibrated on days %d-%d (warm-up %d-%d), validated on days %d-%d\n", ..
            366, calib($), 1, 365, calib($) + 1, n);
    mprintf("  %-14s %9s %9s %9s %9s %6s %8s %8s\n", "", "X1 (mm)", "X2", "X3 (mm)", "X4 (d)", "runs", ..
            "NSE cal", "NSE val");
    mprintf("  %-14s %9.1f %9.3f %9.1f %9.3f\n", "known", truth(1), truth(2), truth(3), truth(4));
    for c = list(["NSE", "none"], ["KGE", "sqrt"], ["KGE2", "log"])
        [X, value, runs] = CALIBRATE("GR4J", 24, P(calib), E(calib), Qobs(calib), 365, c(1), c(2));
        // Validation: the fourth year, continued from the state at the end of
        // the calibration period.
        [Qc, S, R, F, Pr, state] = GR4JSTATE(24, X, P(calib), E(calib));
        Qv = GR4JSTATE(24, X, P(calib($) + 1:$), E(calib($) + 1:$), state);
        nse_cal = CRITERIA(Qc, Qobs(calib), "NSE", "none", 365);
        nse_val = CRITERIA(Qv, Qobs(calib($) + 1:$), "NSE");
        mprintf("  %-14s %9.1f %9.3f %9.1f %9.3f %6d %8.4f %8.4f\n", c(1) + " on " + c(2), X(1), X(2), X(3), X(4), runs, ..
                nse_cal, nse_val);
    end

    // Every criterion of the NSE calibration, on the validation year.
    X = CALIBRATE("GR4J", 24, P(calib), E(calib), Qobs(calib));
    [Qc, S, R, F, Pr, state] = GR4JSTATE(24, X, P(calib), E(calib));
    Qv = GR4JSTATE(24, X, P(calib($) + 1:$), E(calib($) + 1:$), state);
    [v, comp] = CRITERIA(Qv, Qobs(calib($) + 1:$), names);
    mprintf("  validation of the NSE calibration over %d days with an observation:\n", comp(1, 5));
    for i = 1:size(names, "*")
        mprintf("    %-5s %8.4f", names(i), v(i));
        if names(i) == "KGE" then
            mprintf("   (r %.4f, alpha %.4f, beta %.4f)", comp(i, 1), comp(i, 2), comp(i, 3));
        elseif names(i) == "KGE2" then
            mprintf("   (r %.4f, beta %.4f, gamma %.4f)", comp(i, 1), comp(i, 3), comp(i, 4));
        end
        mprintf("\n");
    end
endfunction

demo_calibration();
clear demo_calibration;
