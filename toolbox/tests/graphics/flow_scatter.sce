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
xend();
orvalis_check_drawn(png + "scatter.png", 420, 420, [255 0 0]);

// The example of the help page draws too.
orvalis_draw_page_example(root + "help/en_US/FLOWSCATTER.xml", png + "example.png", 560, 360);
orvalis_check_drawn(png + "example.png", 560, 360, [255 0 0]);
