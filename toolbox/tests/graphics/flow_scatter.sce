// FLOWSCATTER drawn to PNG: the points where both flows are above 0, log
// axes, the 1:1 line across the shared range.
root = getenv("ORVALIS_TOOLBOX_DIR") + "/";
png = getenv("ORVALIS_PNG_DIR") + "/";
exec(root + "loader.sce", -1);
exec(root + "tests/graphics/check_png.sce", -1);

grand("setsd", 3);
Qobs = exp(grand(300, 1, "nor", 0, 1));
Qsim = Qobs .* exp(grand(300, 1, "nor", 0, 0.2));
Qobs([5 6]) = [-1; 0];
Qsim(7) = %nan;
driver("png");
xinit(png + "scatter.png");
fig = gcf();
fig.axes_size = [420, 420];
[f, a] = FLOWSCATTER(Qobs, Qsim);
assert_checkequal(f.type, "Figure");
assert_checkequal(a.log_flags, "lln");
lines = a.children(a.children.type == "Polyline");
points = lines(lines.mark_mode == "on");
diagonal = lines(lines.mark_mode == "off");
used = setdiff(1:300, [5 6 7]);
assert_checkequal(points.data, [Qobs(used), Qsim(used)]);
low = min([Qobs(used); Qsim(used)]);
high = max([Qobs(used); Qsim(used)]);
assert_checkequal(diagonal.data, [low, low; high, high]);
// Ticks in one plain format on both axes; the legend right of the axes,
// where it hides no point and no tick.
for ticks = list(a.x_ticks, a.y_ticks)
    for k = 1:size(ticks.locations, "*")
        assert_checkequal(ticks.labels(k), msprintf("%g", ticks.locations(k)));
    end
end
assert_checkequal(a.children(1).type, "Legend");
assert_checkequal(a.children(1).legend_location, "out_upper_right");
xend();
orvalis_check_drawn(png + "scatter.png", 420, 420, [255 0 0]);

// In a 2 x 2 layout the legend stays out of its axes: no red point is
// drawn right of the data area, where the legend is.
xinit(png + "layout.png");
fig = gcf();
fig.axes_size = [800, 600];
subplot(2, 2, 3);
[f, a] = FLOWSCATTER(Qobs, Qsim);
assert_checkequal(a.children(1).legend_location, "out_upper_right");
margin = a.margins(2);
xend();
rgb = orvalis_png_colours(png + "layout.png", 800, 600);
red = and(rgb == ones(size(rgb, 1), 1) * [255 0 0], "c");
// Pixels are stored row by row from the top left; the lower left
// subplot's data area ends (1 - right margin) of its 400 pixels from the
// left edge.
columns = modulo(find(red) - 1, 800) + 1;
right = 400 * (1 - margin);
// The legend's own sample marks are red: a handful of pixels, never a
// share of the points.
assert_checktrue(sum(bool2s(columns > right + 4)) < 0.05 * size(columns, "*"));

// The example of the help page draws too.
orvalis_draw_page_example(root + "help/en_US/FLOWSCATTER.xml", png + "example.png", 560, 360);
orvalis_check_drawn(png + "example.png", 560, 360, [255 0 0]);
