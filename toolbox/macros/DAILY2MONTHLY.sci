function [monthly, codes, missing, steps] = DAILY2MONTHLY(values, dates, how, rule, varargin)
    // Monthly totals or means of a daily (or any finer) series, skipping its
    // missing values, with the date codes of the months and the count of
    // missing values in each.
    fname = "DAILY2MONTHLY";
    rhs = argn(2);
    if rhs < 2 | rhs > 4 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 2, 4));
    end
    if rhs < 3 then
        how = [];
    end
    if rhs < 4 then
        rule = [];
    end
    how = orvalis_check_choice(fname, how, 3, ["sum", "mean"], "sum");
    rule = orvalis_check_choice(fname, rule, 4, ["negative", "nan"], "negative");
    [monthly, codes, missing, steps] = orvalis_monthly(fname, values, dates, how, rule);
endfunction
