function [f, a] = FLOWSCATTER(Qobs, Qsim, unit, varargin)
    // Simulated against observed flows on logarithmic axes, with the 1:1 line.
    fname = "FLOWSCATTER";
    rhs = argn(2);
    if rhs < 2 | rhs > 3 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 2, 3));
    end
    if rhs < 3 | unit == [] then
        unit = "mm/day";
    end
    if typeof(unit) <> "string" | size(unit, "*") <> 1 then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string expected.\n"), fname, 3));
    end
    Qobs = orvalis_check_series(fname, Qobs, 1, -1, %f);
    Qsim = orvalis_check_series(fname, Qsim, 2, size(Qobs, "*"), %f, 1);
    // Steps where both flows are given and above 0 (a logarithmic axis
    // cannot show 0).
    used = ~orvalis_missing(Qobs, "negative") & ~orvalis_missing(Qsim, "negative") & Qobs > 0 & Qsim > 0;
    if ~or(used) then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: A step with both flows above 0 expected.\n"), fname, 1));
    end
    orvalis_check_graphics(fname);

    x = Qobs(used);
    y = Qsim(used);
    low = min([x; y]);
    high = max([x; y]);
    if low == high then
        low = low / 2;
        high = high * 2;
    end
    a = gca();
    f = a.parent;
    immediate = f.immediate_drawing;
    f.immediate_drawing = "off";
    xpoly([low; high], [low; high]);
    diagonal = gce();
    diagonal.foreground = color("gray");
    diagonal.line_style = 2;
    xpoly(x, y);
    points = gce();
    points.line_mode = "off";
    points.mark_mode = "on";
    points.mark_style = 9;
    points.mark_size_unit = "point";
    points.mark_size = 3;
    points.mark_foreground = color("red");
    a.axes_visible = "on";
    a.log_flags = "ll";
    a.data_bounds = [low, low; high, high];
    ticks = orvalis_log_ticks(low, high);
    a.x_ticks = ticks;
    a.y_ticks = ticks;
    a.grid = [color("gray"), color("gray")];
    a.x_label.text = "Observed flow (" + unit + ")";
    a.y_label.text = "Simulated flow (" + unit + ")";
    // The legend right of the axes, where it hides no point, tick or label.
    a.margins(2) = max(a.margins(2), 0.24);
    legend([points; diagonal], ["each step", "1:1"], "out_upper_right");
    f.immediate_drawing = immediate;
endfunction
