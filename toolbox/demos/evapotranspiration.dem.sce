// Potential evapotranspiration from a daily temperature series: ETP takes
// a latitude, twelve monthly mean temperatures and a start date; the
// temperatures are the monthly regime (MONTHLYREGIME) of the daily series.
// The daily temperatures here are synthetic, on the dates of the example
// series shipped with the toolbox (demos/data/synthetic-daily.csv), whose
// PE column is compared with the result. Runs in scilab-cli (no graphics).
// Load the toolbox first: exec("<toolbox>/loader.sce", -1).

function demo_evapotranspiration()
    mode(-1);
    lines(0);
    data = csvRead(get_absolute_file_path("evapotranspiration.dem.sce") + "data/synthetic-daily.csv", ..
                   ",", ".", "string", [], [], [], 1);
    dates = ISO2CODE(data(:, 1));
    pe_file = strtod(data(:, 3));
    n = size(dates, 1);

    // Daily mean air temperature (degrees C): a seasonal cycle, day-to-day
    // noise, and two weeks without readings (NaN, as csvRead reads NA).
    grand("setsd", 46);
    day_of_year = CODE2DATENUM(dates) - CODE2DATENUM(ISO2CODE("2001-01-01"));
    T = 10.8 - 9.4 * cos(2 * %pi * (day_of_year - 15) / 365.25) + grand(n, 1, "nor", 0, 2.5);
    T(400:413) = %nan;

    // ETP's inputs from the daily series.
    [temps, years, missing] = MONTHLYREGIME(T, dates);
    names = ["Jan" "Feb" "Mar" "Apr" "May" "Jun" "Jul" "Aug" "Sep" "Oct" "Nov" "Dec"];
    mprintf("Monthly mean temperature over %d years (degrees C; missing days):\n", max(years));
    for k = 1:12
        mprintf("  %s %6.2f  (%d)\n", names(k), temps(k), missing(k));
    end
    lat = 46.2 * %pi / 180;                  // latitude in radians
    start = dates(1);
    E = ETP(n, 24, lat, temps, start);       // mm/day

    // Yearly and monthly totals against the PE of the example file.
    [Em, months] = DAILY2MONTHLY(E, dates);
    Fm = DAILY2MONTHLY(pe_file, dates);
    mprintf("PE at 46.2 N from %s: %.0f mm/year (the example file: %.0f mm/year)\n", CODE2ISO(start), sum(E) / 5, sum(pe_file) / 5);
    mprintf("Monthly regime of PE (mm/month), from the temperatures and in the file:\n");
    regime = MONTHLYREGIME(Em, months);
    file_regime = MONTHLYREGIME(Fm, months);
    for k = 1:12
        mprintf("  %s %6.1f %6.1f\n", names(k), regime(k), file_regime(k));
    end
    // Sub-daily PE: six-hour steps of the first week.
    E6 = ETP(28, 6, lat, temps, start);
    mprintf("First day at six-hour steps: %s mm (total %.2f, daily value %.2f)\n", ..
            strcat(msprintf("%.3f\n", E6(1:4)), " "), sum(E6(1:4)), E(1));
endfunction

demo_evapotranspiration();
clear demo_evapotranspiration;
