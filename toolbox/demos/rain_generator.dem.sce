// The stochastic daily rain generator on the example series shipped with
// the toolbox (demos/data/synthetic-daily.csv): its parameter table
// estimated from the five years of rainfall (GENEPAR), twenty years
// generated from it (GENEPLUIE), and the monthly regime and wet-day
// statistics of both. Runs in scilab-cli (no graphics). Load the toolbox
// first: exec("<toolbox>/loader.sce", -1).

function demo_rain_generator()
    mode(-1);
    lines(0);
    data = csvRead(get_absolute_file_path("rain_generator.dem.sce") + "data/synthetic-daily.csv", ..
                   ",", ".", "string", [], [], [], 1);
    dates = ISO2CODE(data(:, 1));
    P = strtod(data(:, 2));

    table = GENEPAR(dates(1), P);
    groups = ["Jan-Feb", "Mar-Apr", "May-Jun", "Jul-Aug", "Sep-Oct", "Nov-Dec"];
    mprintf("Parameter table from %s to %s: threshold S %.2f mm, mean %.2f mm/day\n", ..
            data(1, 1), data($, 1), table(7, 1), table(7, 2));
    mprintf("  %-8s %12s %14s %14s\n", "", "excess (mm)", "P(dry|dry)", "P(dry|large)");
    for g = 1:6
        mprintf("  %-8s %12.2f %14.3f %14.3f\n", groups(g), table(g, 1), table(g, 2), table(g, 6));
    end

    // Twenty years from 1 January 2010, with seeded random numbers.
    grand("setsd", 2024);
    start = ISO2CODE("2010-01-01");
    m = CODE2DATENUM(ISO2CODE("2030-01-01")) - CODE2DATENUM(start);
    G = GENEPLUIE(start, grand(m, 2, "def"), table, 0);
    gdates = DATENUM2CODE(CODE2DATENUM(start) + (0:m - 1)');

    [Po, months_o] = DAILY2MONTHLY(P, dates);
    [Pg, months_g] = DAILY2MONTHLY(G, gdates);
    observed = MONTHLYREGIME(Po, months_o, "negative");
    generated = MONTHLYREGIME(Pg, months_g, "negative");
    names = ["Jan" "Feb" "Mar" "Apr" "May" "Jun" "Jul" "Aug" "Sep" "Oct" "Nov" "Dec"];
    mprintf("Monthly rainfall (mm/month): %d years of the record, %d generated\n", 5, 20);
    for k = 1:12
        mprintf("  %s %6.1f %6.1f\n", names(k), observed(k), generated(k));
    end
    mprintf("Wet days: %.1f %% recorded, %.1f %% generated; mean wet-day depth %.2f and %.2f mm\n", ..
            100 * mean(bool2s(P > 0)), 100 * mean(bool2s(G > 0)), mean(P(P > 0)), mean(G(G > 0)));
    mprintf("Yearly rainfall: %.0f mm recorded, %.0f mm generated\n", sum(P) / 5, sum(G) / 20);
endfunction

demo_rain_generator();
clear demo_rain_generator;
