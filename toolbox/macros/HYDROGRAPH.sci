function [f, a] = HYDROGRAPH(dates, Qobs, Qsim, P, unit, varargin)
    // Hydrograph: observed and simulated flows against the dates, with the
    // rainfall as bars hanging from the top of the plot on a second axis,
    // reversed, on the right. Options after the unit, as name, value pairs:
    // "log" (%t: a logarithmic flow axis), "warmup" (its steps shaded grey),
    // "flow_max" (the top of the flow axis, so that one peak does not squash
    // the rest of the record).
    fname = "HYDROGRAPH";
    rhs = argn(2);
    if rhs < 2 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected, then name, value pairs.\n"), fname, 2, 5));
    end
    if rhs < 3 then
        Qsim = [];
    end
    if rhs < 4 then
        P = [];
    end
    if rhs < 5 then
        unit = [];
    end
    if unit == [] then
        unit = "mm/day";
    end
    if typeof(unit) <> "string" | size(unit, "*") <> 1 then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string expected.\n"), fname, 5));
    end
    options = orvalis_options(fname, varargin, 6, ["log", "warmup", "flow_max"]);
    Qobs = orvalis_check_series(fname, Qobs, 2, -1, %t);
    n = size(Qobs, "*");
    if n == 0 then
        Qsim = orvalis_check_series(fname, Qsim, 3, -1, %f);
        n = size(Qsim, "*");
    else
        Qsim = orvalis_check_series(fname, Qsim, 3, n, %t, 2);
    end
    P = orvalis_check_series(fname, P, 4, n, %t, 2 + bool2s(Qobs == []));
    t = orvalis_step_datenums(fname, dates, n, 1);
    logarithmic = orvalis_option_flag(fname, options.log, 5 + orvalis_option_position(varargin, "log"), "log");
    warmup = 0;
    if options.warmup <> [] then
        warmup = orvalis_warmup_count(fname, options.warmup, 5 + orvalis_option_position(varargin, "warmup"), t);
    end
    flow_max = options.flow_max;
    if flow_max <> [] then
        if typeof(flow_max) <> "constant" | size(flow_max, "*") <> 1 | ~isreal(flow_max) | ~(flow_max > 0 & flow_max < %inf) then
            error(999, msprintf(_("%s: Wrong value for input argument #%d: A finite flow above 0 expected for ""flow_max"".\n"), ..
                                fname, 5 + orvalis_option_position(varargin, "flow_max")));
        end
    end

    flows = [];
    names = [];
    if Qobs <> [] then
        flows = [flows, orvalis_flow_gaps(Qobs)];
        names = [names, "observed"];
    end
    if Qsim <> [] then
        flows = [flows, orvalis_flow_gaps(Qsim)];
        names = [names, "simulated"];
    end
    if logarithmic then
        // A logarithmic axis cannot show 0: such flows are gaps too.
        flows(flows <= 0) = %nan;
    end
    if and(isnan(flows)) then
        first_flow = 2;
        if Qobs == [] then
            first_flow = 3;
        end
        if logarithmic then
            error(999, msprintf(_("%s: Wrong value for input argument #%d: A flow above 0 expected (a logarithmic axis cannot show 0).\n"), fname, first_flow));
        end
        error(999, msprintf(_("%s: Wrong value for input argument #%d: A flow expected: every flow is missing (negative, NaN or infinite).\n"), fname, first_flow));
    end
    orvalis_check_graphics(fname);
    colours = [color("blue"), color("red")];
    if Qobs == [] then
        colours = color("red");
    end
    top = max(flows(~isnan(flows)));
    if flow_max <> [] then
        top = flow_max;
    end
    if top <= 0 then
        top = 1;
    end
    if n == 1 then
        bounds_t = [t - 0.5, t + 0.5];
    else
        bounds_t = [min(t), max(t)];
    end
    // The flows take the lower part of the plot, below the hanging rainfall:
    // the axis runs to 1.6 times the top flow, or as many decades more.
    if logarithmic then
        low = min(flows(~isnan(flows)));
        if low >= top then
            low = top / 10;
        end
        bounds_q = [low, top * (top / low) ^ 0.6];
    else
        bounds_q = [0, 1.6 * top];
    end

    a1 = gca();
    f = a1.parent;
    immediate = f.immediate_drawing;
    f.immediate_drawing = "off";
    a1.data_bounds = [bounds_t(1), bounds_q(1); bounds_t(2), bounds_q(2)];
    if logarithmic then
        a1.log_flags = "nln";
    end
    if warmup > 0 then
        // The warm-up's steps, from the first date to the first date after
        // them, shaded behind the flows: its flows are left out of the
        // criteria.
        xfpoly([t(1); t(warmup + 1); t(warmup + 1); t(1)], [bounds_q(1); bounds_q(1); bounds_q(2); bounds_q(2)]);
        shade = gce();
        shade.foreground = color(225, 225, 225);
        shade.background = color(225, 225, 225);
        shade.line_mode = "off";
    end
    curves = [];
    for k = 1:size(flows, 2)
        xpoly(t, flows(:, k));
        curve = gce();
        curve.foreground = colours(k);
        curve.thickness = 1;
        curve.clip_state = "clipgrf";
        curves = [curves; curve];
    end
    // Drawing widens the bounds to the data: set them again.
    a1.data_bounds = [bounds_t(1), bounds_q(1); bounds_t(2), bounds_q(2)];
    a1.tight_limits = "on";
    a1.axes_visible = "on";
    a1.x_ticks = orvalis_date_ticks(bounds_t(1), bounds_t(2));
    if logarithmic then
        a1.y_ticks = orvalis_log_ticks(bounds_q(1), bounds_q(2));
    end
    a1.x_label.text = "Date";
    a1.y_label.text = "Flow (" + unit + ")";
    a1.box = "off";
    // Room below the date axis for the legend.
    a1.margins(4) = max(a1.margins(4), 0.3);
    if warmup > 0 then
        legend([curves; shade], [names, "warm-up"], "lower_caption");
    else
        legend(curves, names, "lower_caption");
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
        // Bars only: no line joining their tips.
        bars.line_mode = "off";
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
