// Series utilities on the example series shipped with the toolbox
// (demos/data/synthetic-daily.csv): dates between ISO strings, date codes,
// datenum and the toolbox's day numbers; gaps filled two ways (CORRIGE);
// monthly totals with their missing days; row statistics of the years side
// by side (AVRG); ARIMA(1,1,2) forecasts (AREG). Runs in scilab-cli (no
// graphics). Load the toolbox first: exec("<toolbox>/loader.sce", -1).

function demo_series_utilities()
    mode(-1);
    lines(0);
    data = csvRead(get_absolute_file_path("series_utilities.dem.sce") + "data/synthetic-daily.csv", ..
                   ",", ".", "string", [], [], [], 1);
    iso = data(:, 1);
    P = strtod(data(:, 2));
    E = strtod(data(:, 3));

    // Dates: ISO strings to date codes, datenum and day numbers. From
    // 1 March 1900 on, datenum = day number + 693960 (the day count gives
    // 1900 a 29 February that datenum does not).
    codes = ISO2CODE(iso);
    dn = CODE2DATENUM(codes);
    day = CONVDATE(0, codes);
    mprintf("%s is date code %.0f, datenum %d, day number %d; offset %d\n", iso(1), codes(1), dn(1), ..
            day(1), DAY2DATENUM(day(1)) - day(1));
    mprintf("back: %s, %s\n", CODE2ISO(DATENUM2CODE(dn(1))), CODE2ISO(CONVDATE(1, DATENUM2DAY(dn($)))));

    // Three weeks of missing rainfall, filled by carrying forward and by
    // linear interpolation.
    gauge = P;
    gap = find(codes >= ISO2CODE("2003-03-10") & codes < ISO2CODE("2003-03-31"));
    gauge(gap) = -1;
    carried = CORRIGE(gauge, 1);
    interpolated = CORRIGE(gauge, 2);
    mprintf("gap of %d days from %s: recorded %.1f mm, carried %.1f mm, interpolated %.1f mm\n", ..
            size(gap, "*"), CODE2ISO(codes(gap(1))), sum(P(gap)), sum(carried(gap)), sum(interpolated(gap)));
    [Pm, months, missing] = DAILY2MONTHLY(gauge, codes);
    k = find(missing > 0);
    mprintf("monthly totals with missing days: %s\n", strcat(CODE2ISO(months(k)) + msprintf(" (%d days missing, %.1f mm)\n", ..
            [missing(k), Pm(k)]), ", "));

    // Row statistics of the five years side by side (365 days each), the
    // code -1 skipped: the mean and root mean square of each day of the year.
    years = matrix(gauge(1:5 * 365), 365, 5);
    [m, r] = AVRG(-1, years);
    mprintf("mean rainfall of a day of the year over 5 years: %.2f mm (root mean square %.2f)\n", mean(m), mean(r));

    // ARIMA(1,1,2) forecasts of the PE series, 1 to 3 days ahead.
    O = AREG([0.6; 0.2; 0.1], 3, E);
    rows = 3:size(E, 1) - 4;
    for lead = 1:3
        err = O(rows, 1 + lead) - E(rows + lead);
        mprintf("PE forecast %d day(s) ahead: root mean square error %.3f mm/day\n", lead, sqrt(mean(err .^ 2)));
    end
endfunction

demo_series_utilities();
clear demo_series_utilities;
