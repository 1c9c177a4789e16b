// FLOWDURATION drawn to PNG: both curves over the steps where both flows
// are given, exceedance by the Weibull plotting position, log flow axis.
root = getenv("ORVALIS_TOOLBOX_DIR") + "/";
png = getenv("ORVALIS_PNG_DIR") + "/";
exec(root + "loader.sce", -1);
exec(root + "tests/graphics/check_png.sce", -1);

Qobs = [4; 1; -1; 3; 2; %nan; 0; 8];
Qsim = [5; 2; 7; %inf; 1; 3; 0.5; 6];
driver("png");
xinit(png + "duration.png");
fig = gcf();
fig.axes_size = [480, 360];
[f, a] = FLOWDURATION(Qobs, Qsim);
assert_checkequal(f.type, "Figure");
assert_checkequal(a.log_flags, "nln");
curves = a.children($:-1:1);
curves = curves(curves.type == "Polyline");
// Steps 1, 2, 5, 7, 8 have both flows: five ranks, 100 i / 6; the observed
// 0 cannot be drawn on the log axis.
assert_checkequal(curves(1).data, [100 * (1:4)' / 6, [8; 4; 2; 1]]);
assert_checkequal(curves(2).data, [100 * (1:5)' / 6, [6; 5; 2; 1; 0.5]]);
ticks = a.y_ticks;
for k = 1:size(ticks.locations, "*")
    assert_checkequal(ticks.labels(k), msprintf("%g", ticks.locations(k)));
end
xend();
orvalis_check_drawn(png + "duration.png", 480, 360, [0 0 255; 255 0 0]);

// The observed curve alone.
xinit(png + "observed.png");
fig = gcf();
fig.axes_size = [400, 300];
[f, a] = FLOWDURATION(Qobs);
curves = a.children(a.children.type == "Polyline");
assert_checkequal(size(curves, "*"), 1);
assert_checkequal(curves.data(:, 2), [8; 4; 3; 2; 1]);
assert_checkequal(curves.data(:, 1), 100 * (1:5)' / 7);
xend();
orvalis_check_drawn(png + "observed.png", 400, 300, [0 0 255]);

// The example of the help page draws too.
orvalis_draw_page_example(root + "help/en_US/FLOWDURATION.xml", png + "example.png", 560, 360);
orvalis_check_drawn(png + "example.png", 560, 360, [0 0 255; 255 0 0]);
