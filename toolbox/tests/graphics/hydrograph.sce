// HYDROGRAPH drawn to PNG: observed and simulated flows against the dates
// with gaps, rainfall bars hanging from the top on the reversed right axis;
// the handles returned, the figure's size, its colours.
root = getenv("ORVALIS_TOOLBOX_DIR") + "/";
png = getenv("ORVALIS_PNG_DIR") + "/";
exec(root + "loader.sce", -1);
exec(root + "tests/graphics/check_png.sce", -1);

grand("setsd", 7);
n = 400;
P = (grand(n, 1, "def") < 0.4) .* grand(n, 1, "exp", 7);
Qobs = 0.5 + filter(1, [1 -0.9], P) * 0.1;
Qsim = Qobs .* (0.8 + 0.4 * grand(n, 1, "def"));
Qobs(100:110) = -1;            // a gap in the record
Qsim(200) = %nan;
P(50) = -1;                    // a missing rainfall

driver("png");
xinit(png + "hydrograph.png");
fig = gcf();
fig.axes_size = [640, 400];
[f, a] = HYDROGRAPH(200101010000, Qobs, Qsim, P);
assert_checkequal(f.type, "Figure");
assert_checkequal(size(a, "*"), 2);
assert_checkequal(a(1).type, "Axes");
assert_checkequal(a(2).axes_reverse, ["off", "on", "off"]);
assert_checkequal(a(2).y_location, "right");
// The dates are on the time axis as datenum values, labelled YYYY-MM.
assert_checkequal(a(1).data_bounds(:, 1), CODE2DATENUM([200101010000; 200202040000]));
assert_checkequal(a(1).x_ticks.labels(1), "2001-01");
// Missing flows are gaps (NaN) in the drawn curves.
curves = a(1).children($:-1:1);
curves = curves(curves.type == "Polyline");
assert_checkequal(size(curves, "*"), 2);
assert_checkequal(find(isnan(curves(1).data(:, 2))), 100:110);
assert_checkequal(find(isnan(curves(2).data(:, 2))), 200);
bars = a(2).children(1);
assert_checkequal(bars.polyline_style, 6);
assert_checkequal(bars.data(50, 2), 0);
xend();
orvalis_check_drawn(png + "hydrograph.png", 640, 400, [0 0 255; 255 0 0; 0 112 192]);

// Flows alone (no simulation, no rainfall), on a series with its date codes.
xinit(png + "observed.png");
fig = gcf();
fig.axes_size = [500, 300];
codes = DATENUM2CODE(datenum(2003, 5, 1) + (0:29)' / 4);   // six-hour steps
[f, a] = HYDROGRAPH(codes, Qobs(1:30));
assert_checkequal(size(a, "*"), 1);
assert_checkequal(a.x_ticks.labels(1), "2003-05-01");
xend();
orvalis_check_drawn(png + "observed.png", 500, 300, [0 0 255]);

// The example of the help page draws too.
orvalis_draw_page_example(root + "help/en_US/HYDROGRAPH.xml", png + "example.png", 560, 360);
orvalis_check_drawn(png + "example.png", 560, 360, [0 0 255; 255 0 0; 0 112 192]);

// The options: a logarithmic flow axis, the warm-up shaded, the top of the
// flow axis; the rainfall bars draw no line joining their tips.
xinit(png + "options.png");
fig = gcf();
fig.axes_size = [640, 400];
[f, a] = HYDROGRAPH(200101010000, Qobs, Qsim, P, "mm", "log", %t, "WarmUp", 30);
assert_checkequal(a(1).log_flags, "nln");
assert_checkequal(a(2).children(1).line_mode, "off");
// Tick labels in one plain format, at 1, 2 and 5 times powers of ten.
ticks = a(1).y_ticks;
for k = 1:size(ticks.locations, "*")
    assert_checkequal(ticks.labels(k), msprintf("%g", ticks.locations(k)));
end
assert_checktrue(and(or(ticks.locations ./ 10 .^ floor(log10(ticks.locations) + 1e-9) * ones(1, 3) == ..
                        ones(size(ticks.locations, "*"), 1) * [1 2 5], "c")));
// The warm-up: a grey polygon behind the flows from the first date to the
// date of the first step after it, over the whole flow axis.
shade = a(1).children($);
assert_checkequal(shade.type, "Polyline");
t = CODE2DATENUM(200101010000) + (0:n - 1)';
assert_checkequal([min(shade.data(:, 1)), max(shade.data(:, 1))], [t(1), t(31)]);
assert_checkequal([min(shade.data(:, 2)), max(shade.data(:, 2))], a(1).data_bounds(:, 2)');
assert_checkequal(a(1).children(1).type, "Legend");
assert_checkequal(a(1).children(1).text($), "warm-up");
xend();
orvalis_check_drawn(png + "options.png", 640, 400, [0 0 255; 255 0 0; 0 112 192; 225 225 225]);

// The warm-up given by the date of its last step; the flow axis topped at
// flow_max so that one peak does not squash the rest.
xinit(png + "peak.png");
peak = Qobs;
peak(300) = 1000;
[f, a] = HYDROGRAPH(200101010000, peak, [], [], [], "warmup", "2001-01-10", "flow_max", 5);
assert_checkequal(a.data_bounds(:, 2), [0; 8]);
assert_checkequal(max(a.children($).data(:, 1)), t(11));
xend();
