// REGIMEPLOT drawn to PNG: the mean of each calendar month of rainfall
// and PE as bars side by side, of observed and simulated flows as lines.
root = getenv("ORVALIS_TOOLBOX_DIR") + "/";
png = getenv("ORVALIS_PNG_DIR") + "/";
exec(root + "loader.sce", -1);
exec(root + "tests/graphics/check_png.sce", -1);

// Two daily years where every value is its month's number (rainfall), or
// a tenth of it (flows), so the regime is known; a missing rainfall and a
// missing flow are skipped.
t = datenum(2001, 1, 1) + (0:729)';
parts = datevec(t);
month = parts(:, 2);
P = month;
E = 13 - month;
Qobs = month / 10;
Qsim = month / 5;
P(40) = -1;
Qobs(41) = %nan;
driver("png");
xinit(png + "regime.png");
fig = gcf();
fig.axes_size = [560, 400];
[f, a, regime] = REGIMEPLOT(DATENUM2CODE(t(1)), P, E, Qobs, Qsim);
assert_checkalmostequal(regime, [(1:12)', (12:-1:1)', (1:12)' / 10, (1:12)' / 5], 1e-14);
shown = a.children($:-1:1);
shown = shown(shown.type == "Polyline");
assert_checkequal(size(shown, "*"), 4);
// Bars for rainfall and PE, side by side, no line joining their tips.
assert_checkequal(shown(1:2).polyline_style, [6; 6]);
assert_checkequal(shown(1:2).line_mode, ["off"; "off"]);
assert_checkequal(shown(1).data(:, 1), (1:12)' - 0.2);
assert_checkequal(shown(2).data(:, 1), (1:12)' + 0.2);
assert_checkequal(a.x_ticks.labels(1), "Jan");
assert_checkequal(a.children(1).legend_location, "lower_caption");
xend();
orvalis_check_drawn(png + "regime.png", 560, 400, [0 112 192; 230 150 0; 0 0 255; 255 0 0]);

// Flows alone.
xinit(png + "flows.png");
[f, a, regime] = REGIMEPLOT(DATENUM2CODE(t(1)), [], [], Qobs);
assert_checkequal(size(find(a.children.type == "Polyline"), "*"), 1);
assert_checktrue(and(isnan(regime(:, [1 2 4]))));
xend();

// The example of the help page draws too.
orvalis_draw_page_example(root + "help/en_US/REGIMEPLOT.xml", png + "example.png", 560, 360);
orvalis_check_drawn(png + "example.png", 560, 360, [0 112 192; 230 150 0; 0 0 255; 255 0 0]);
