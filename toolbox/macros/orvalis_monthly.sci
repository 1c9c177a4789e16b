function [monthly, codes, missing, steps] = orvalis_monthly(fname, values, dates, how, rule)
    // Monthly totals ("sum") or means ("mean") of a series, skipping the
    // values missing under rule; the work of DAILY2MONTHLY and MONTHLYREGIME,
    // whose name fname the errors carry.
    orvalis_check_real(fname, values, 1);
    if values <> [] & and(size(values) > 1) then
        error(999, msprintf(_("%s: Wrong size for input argument #%d: A vector expected.\n"), fname, 1));
    end
    values = matrix(values, -1, 1);
    n = size(values, 1);
    if n == 0 then
        orvalis_check_real(fname, dates, 2);
        monthly = []; codes = []; missing = []; steps = [];
        return
    end
    dn = orvalis_step_datenums(fname, dates, n, 2);
    // Date codes in numeric order are in time order: a value counts once,
    // in the month of a date later than the one before it.
    codes_given = matrix(dates, -1, 1);
    back = find(codes_given(2:$) <= codes_given(1:$-1), 1);
    if back <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Increasing date codes expected, element %d (%.17g) is not after element %d (%.17g).\n"), ..
                            fname, 2, back + 1, codes_given(back + 1), back, codes_given(back)));
    end
    parts = datevec(floor(dn));
    month = parts(:, 1) * 12 + parts(:, 2) - 1;      // months since January of year 0
    first = min(month);
    slot = month - first + 1;
    m = max(slot);

    gap = orvalis_missing(values, rule);
    used = find(~gap);
    steps = orvalis_accumulate(slot, ones(n, 1), m);
    missing = orvalis_accumulate(slot(gap), ones(size(find(gap), "*"), 1), m);
    counted = orvalis_accumulate(slot(used), ones(size(used, "*"), 1), m);
    monthly = orvalis_accumulate(slot(used), values(used), m);
    if how == "mean" then
        monthly = monthly ./ max(counted, 1);
    end
    monthly(counted == 0) = %nan;

    k = first + (0:m - 1)';
    year = floor(k / 12);
    codes = year * 1e8 + (k - 12 * year + 1) * 1e6 + 1e4;
endfunction
