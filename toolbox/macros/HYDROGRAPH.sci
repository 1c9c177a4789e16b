// Hydrograph: observed and simulated flows against the dates, with the
// rainfall as bars hanging from the top of the plot on a second axis,
// reversed, on the right.
function [f, a] = HYDROGRAPH(dates, Qobs, Qsim, P, unit)
    fname = "HYDROGRAPH";
    rhs = argn(2);
    if rhs < 2 | rhs > 5 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 2, 5));
    end
    if rhs < 3 then
        Qsim = [];
    end
    if rhs < 4 then
        P = [];
    end
    if rhs < 5 | unit == [] then
        unit = "mm/day";
    end
    if typeof(unit) <> "string" | size(unit, "*") <> 1 then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string expected.\n"), fname, 5));
    end
    Qobs = orvalis_check_series(fname, Qobs, 2, -1, %t);
    n = size(Qobs, "*");
    if n == 0 then
        Qsim = orvalis_check_series(fname, Qsim, 3, -1, %f);
        n = size(Qsim, "*");
    else
        Qsim = orvalis_check_series(fname, Qsim, 3, n, %t);
    end
    P = orvalis_check_series(fname, P, 4, n, %t);
    t = orvalis_step_datenums(fname, dates, n, 1);
    orvalis_check_graphics(fname);

    flows = [];
    names = [];
    colours = [];
    if Qobs <> [] then
        flows = [flows, orvalis_flow_gaps(Qobs)];
        names = [names, "observed"];
        colours = [colours, color("blue")];
    end
    if Qsim <> [] then
        flows = [flows, orvalis_flow_gaps(Qsim)];
        names = [names, "simulated"];
        colours = [colours, color("red")];
    end
    top = max(flows(~isnan(flows)));
    if top == [] | top <= 0 then
        top = 1;
    end
    if n == 1 then
        bounds_t = [t - 0.5, t + 0.5];
    else
        bounds_t = [min(t), max(t)];
    end

    a1 = gca();
    f = a1.parent;
    immediate = f.immediate_drawing;
    f.immediate_drawing = "off";
    // Flows on the lower part of the plot, below the hanging rainfall.
    for k = 1:size(flows, 2)
        xpoly(t, flows(:, k));
        line = gce();
        line.foreground = colours(k);
        line.thickness = 1;
    end
    a1.data_bounds = [bounds_t(1), 0; bounds_t(2), 1.6 * top];
    a1.tight_limits = "on";
    a1.axes_visible = "on";
    a1.x_ticks = orvalis_date_ticks(bounds_t(1), bounds_t(2));
    a1.x_label.text = "Date";
    a1.y_label.text = "Flow (" + unit + ")";
    a1.box = "off";
    if size(flows, 2) > 0 then
        // Room below the date axis for the legend.
        a1.margins(4) = max(a1.margins(4), 0.22);
        lines = a1.children(size(flows, 2):-1:1);
        legend(lines, names, "lower_caption");
    end

    handles = a1;
    if P <> [] then
        rain = P;
        rain(orvalis_missing(rain, "negative")) = 0;
        wettest = max(rain);
        if wettest <= 0 then
            wettest = 1;
        end
        a2 = newaxes(f);
        a2.axes_bounds = a1.axes_bounds;
        a2.margins = a1.margins;
        a2.filled = "off";
        a2.y_location = "right";
        a2.axes_reverse = ["off", "on", "off"];
        a2.axes_visible = ["off", "on", "off"];
        sca(a2);
        xpoly(t, rain);
        bars = gce();
        bars.polyline_style = 6;
        bars.bar_width = 0.8 * min([1, min(diff(t))]);
        bars.foreground = color(0, 112, 192);
        bars.background = color(0, 112, 192);
        bars.fill_mode = "on";
        a2.data_bounds = [bounds_t(1), 0; bounds_t(2), 2.8 * wettest];
        a2.tight_limits = "on";
        a2.y_label.text = "Rainfall (" + unit + ")";
        a2.box = "off";
        handles = [a1; a2];
        sca(a1);
    end
    a = handles;
    f.immediate_drawing = immediate;
endfunction
