// GR4J demo: two years of daily synthetic rainfall and PE, a simulation,
// and a summary of the flow and of the model's stores. Runs in scilab-cli
// (no graphics). Load the toolbox first: exec("<toolbox>/loader.sce", -1).

function demo_gr4j()
    mode(-1);
    lines(0);

    // Synthetic forcing, in mm per day: rain on about one day in three with
    // exponential depths of mean 8 mm, and a seasonal PE curve.
    grand("setsd", 12345);
    n = 730;
    day = (1:n)';
    wet = grand(n, 1, "def") < 0.35;
    P = wet .* grand(n, 1, "exp", 8);
    E = 3 + 2.5 * sin(2 * %pi * (day - 80) / 365.25);
    // Three days of missing rainfall (negative values): replaced by 0.
    P([100; 101; 102]) = -1;

    step = 24;                      // hours
    params = [350; -0.5; 90; 1.7];  // X1 (mm), X2 (mm/day), X3 (mm), X4 (days)
    fill = [0.6; 0.7];              // initial fill of the production and routing stores

    [Q, S, R, F, Pr] = GR4J(step, params, P, E, fill);

    valid = P >= 0;
    mprintf("GR4J, %d days, X1 = %g mm, X2 = %g mm/day, X3 = %g mm, X4 = %g days\n", ..
            n, params(1), params(2), params(3), params(4));
    mprintf("  rainfall           %8.1f mm\n", sum(P(valid)));
    mprintf("  PE                 %8.1f mm\n", sum(E));
    mprintf("  total flow         %8.1f mm (runoff ratio %.2f)\n", sum(Q), sum(Q) / sum(P(valid)));
    mprintf("  exchange           %8.1f mm\n", sum(F));
    mprintf("  effective rainfall %8.1f mm\n", sum(Pr));
    mprintf("  peak flow          %8.2f mm/day on day %d\n", max(Q), find(Q == max(Q), 1));
    mprintf("  production store   %8.1f mm -> %.1f mm\n", params(1) * fill(1), S($));
    mprintf("  routing store      %8.1f mm -> %.1f mm\n", params(3) * fill(2), R($));

    // Monthly flow of the first year (30-day blocks).
    monthly = sum(matrix(Q(1:360), 30, 12), "r");
    mprintf("  flow by 30-day block, first year (mm):\n ");
    mprintf(" %5.1f", monthly');
    mprintf("\n");
endfunction

demo_gr4j();
clear demo_gr4j;
