function [f, a] = FLOWDURATION(Qobs, Qsim, unit, varargin)
    // Flow duration curves of observed and simulated flows: each flow against
    // the percentage of time it is exceeded, on a logarithmic flow axis.
    fname = "FLOWDURATION";
    rhs = argn(2);
    if rhs < 1 | rhs > 3 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 1, 3));
    end
    if rhs < 2 then
        Qsim = [];
    end
    if rhs < 3 | unit == [] then
        unit = "mm/day";
    end
    if typeof(unit) <> "string" | size(unit, "*") <> 1 then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string expected.\n"), fname, 3));
    end
    Qobs = orvalis_check_series(fname, Qobs, 1, -1, %f);
    Qsim = orvalis_check_series(fname, Qsim, 2, size(Qobs, "*"), %t, 1);
    // The curves are drawn over the same steps: those where every series
    // given has a flow.
    used = ~orvalis_missing(Qobs, "negative");
    series = Qobs;
    names = "observed";
    if Qsim <> [] then
        used = used & ~orvalis_missing(Qsim, "negative");
        series = [series, Qsim];
        names = [names, "simulated"];
    end
    if ~or(used) then
        missing_one = 1;
        if or(~orvalis_missing(Qobs, "negative")) then
            missing_one = 2;
        end
        error(999, msprintf(_("%s: Wrong value for input argument #%d: A flow expected on some step with every flow given, none has one (negative, NaN and infinite flows are missing).\n"), fname, missing_one));
    end
    series = series(used, :);
    count = size(series, 1);
    for k = 1:size(series, 2)
        if ~or(series(:, k) > 0) then
            error(999, msprintf(_("%s: Wrong value for input argument #%d: A flow above 0 expected on the steps with every flow given (a logarithmic axis cannot show 0).\n"), fname, k));
        end
    end
    orvalis_check_graphics(fname);
    colours = [color("blue"), color("red")];

    // Exceedance percentage of the i-th largest of count flows: the Weibull
    // plotting position 100 i / (count + 1).
    exceeded = 100 * (1:count)' / (count + 1);
    a = gca();
    f = a.parent;
    immediate = f.immediate_drawing;
    f.immediate_drawing = "off";
    low = %inf;
    high = 0;
    for k = 1:size(series, 2)
        q = gsort(series(:, k), "g", "d");
        shown = q > 0;
        xpoly(exceeded(shown), q(shown));
        curve = gce();
        curve.foreground = colours(k);
        curve.thickness = 2;
        low = min([low; q(shown)]);
        high = max([high; q(shown)]);
    end
    if low == high then
        low = low / 2;
        high = high * 2;
    end
    a.axes_visible = "on";
    a.log_flags = "nl";
    a.data_bounds = [0, low; 100, high];
    a.tight_limits = ["on", "off"];
    a.y_ticks = orvalis_log_ticks(low, high);
    a.grid = [color("gray"), color("gray")];
    a.x_label.text = "Time the flow is exceeded (%)";
    a.y_label.text = "Flow (" + unit + ")";
    legend(a.children(size(series, 2):-1:1), names, "in_upper_right");
    f.immediate_drawing = immediate;
endfunction
