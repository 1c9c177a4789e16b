// Snow on a mountain catchment: GR4J fed by the snow routine on five
// equal-area elevation layers from 800 to 2,800 m, the series observed at
// 1,200 m (demos/data/mountain-daily.csv, made by examples/make_mountain.cpp).
// The winter pack builds up on every layer and melts in spring, later and
// less on the upper layers; the water balance closes with the packs.
// Runs in scilab-cli (no graphics). Load the toolbox first:
// exec("<toolbox>/loader.sce", -1).

function demo_snow()
    mode(-1);
    lines(0);
    data = csvRead(get_absolute_file_path("snow.dem.sce") + "data/mountain-daily.csv", ..
                   ",", ".", "string", [], [], [], 1);
    dates = ISO2CODE(data(:, 1));
    P = strtod(data(:, 2));
    T = strtod(data(:, 3));
    E = strtod(data(:, 4));
    n = size(dates, 1);
    Z = [800 1300 1800 2300 2800];           // layer elevations, m
    X = [350 0 90 1.7 0.4 3.5];              // GR4J's X1..X4, then C1 and C2
    [Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state] = GR4JSNOW(24, X, Z, 1200, P, E, T);

    // The mean pack on the first day of each month of the first year.
    day = modulo(floor(dates / 10000), 100);
    firsts = find(day == 1);
    mprintf("GR4J and snow over %d days from %s, layers %s m\n", n, CODE2ISO(dates(1)), strcat(string(Z), ", "));
    mprintf("Day         mean pack (mm)\n");
    for k = firsts(1:min(12, size(firsts, "*")))
        mprintf("  %s  %8.1f\n", CODE2ISO(dates(k)), snowpack(k));
    end
    mprintf("Largest pack per layer (mm): %s\n", strcat(msprintf("%.0f\n", max(packs, "r")'), ", "));
    // The water balance: precipitation = liquid water + change of the packs
    // (empty at the start).
    change = snowpack($);
    mprintf("Precipitation %.1f mm = liquid water %.1f mm + change of the packs %.1f mm\n", ..
            sum(Psnow), sum(liquid), change);
    mprintf("Flow %.1f mm (%.1f %% of the precipitation)\n", sum(Q), 100 * sum(Q) / sum(Psnow));
endfunction

demo_snow();
clear demo_snow;
