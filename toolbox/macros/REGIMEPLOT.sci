function [f, a, regime] = REGIMEPLOT(dates, P, E, Qobs, Qsim, unit, varargin)
    // Mean monthly regime: the mean of each calendar month of rainfall and PE
    // (bars) and of observed and simulated flows (lines), as the report page
    // draws it. Each month's mean is the mean over the years of its monthly
    // means of the values per step (MONTHLYREGIME, missing values skipped).
    fname = "REGIMEPLOT";
    rhs = argn(2);
    if rhs < 2 | rhs > 6 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 2, 6));
    end
    if rhs < 3 then
        E = [];
    end
    if rhs < 4 then
        Qobs = [];
    end
    if rhs < 5 then
        Qsim = [];
    end
    if rhs < 6 then
        unit = [];
    end
    if unit == [] then
        unit = "mm/day";
    end
    if typeof(unit) <> "string" | size(unit, "*") <> 1 then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string expected.\n"), fname, 6));
    end
    series = list(P, E, Qobs, Qsim);
    n = -1;
    first = 0;
    for k = 1:4
        if n < 0 then
            series(k) = orvalis_check_series(fname, series(k), k + 1, n, %t);
        else
            series(k) = orvalis_check_series(fname, series(k), k + 1, n, %t, first);
        end
        if n < 0 & series(k) <> [] then
            n = size(series(k), "*");
            first = k + 1;
        end
    end
    if n < 0 then
        error(999, msprintf(_("%s: Wrong size for input arguments #%d to #%d: A non-empty series expected among them.\n"), fname, 2, 5));
    end
    t = orvalis_step_datenums(fname, dates, n, 1);
    codes = DATENUM2CODE(t);
    regime = %nan * ones(12, 4);
    for k = 1:4
        if series(k) <> [] then
            regime(:, k) = MONTHLYREGIME(series(k), codes, "negative");
        end
    end
    orvalis_check_graphics(fname);

    a = gca();
    f = a.parent;
    immediate = f.immediate_drawing;
    f.immediate_drawing = "off";
    names = ["rainfall", "PE", "observed flow", "simulated flow"];
    colours = [color(0, 112, 192), color(230, 150, 0), color("blue"), color("red")];
    shown = [];
    drawn = [];
    month = (1:12)';
    // Rainfall and PE side by side in each month, flows as lines over them.
    offsets = [-0.2, 0.2];
    for k = 1:4
        if series(k) == [] then
            continue
        end
        if k <= 2 then
            xpoly(month + offsets(k), regime(:, k));
            e = gce();
            e.polyline_style = 6;
            e.bar_width = 0.36;
            e.fill_mode = "on";
            e.line_mode = "off";
            e.background = colours(k);
            e.foreground = colours(k);
        else
            xpoly(month, regime(:, k));
            e = gce();
            e.foreground = colours(k);
            e.thickness = 2;
            e.mark_mode = "on";
            e.mark_style = 9;
            e.mark_size_unit = "point";
            e.mark_size = 4;
            e.mark_foreground = colours(k);
        end
        shown = [shown; e];
        drawn = [drawn, names(k)];
    end
    top = max(regime(~isnan(regime)));
    if top == [] | top <= 0 then
        top = 1;
    end
    a.data_bounds = [0.5, 0; 12.5, 1.1 * top];
    a.tight_limits = "on";
    a.axes_visible = "on";
    a.x_ticks = tlist(["ticks", "locations", "labels"], month, ..
                      ["Jan"; "Feb"; "Mar"; "Apr"; "May"; "Jun"; "Jul"; "Aug"; "Sep"; "Oct"; "Nov"; "Dec"]);
    a.x_label.text = "Month";
    a.y_label.text = "Mean (" + unit + ")";
    a.margins(4) = max(a.margins(4), 0.36);
    legend(shown, drawn, "lower_caption");
    f.immediate_drawing = immediate;
endfunction
