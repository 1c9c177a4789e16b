function [regime, years, missing] = MONTHLYREGIME(values, dates, rule, varargin)
    // Mean of each calendar month over the years of a daily (or finer)
    // series: the twelve monthly mean temperatures ETP takes, from a daily
    // temperature series.
    fname = "MONTHLYREGIME";
    rhs = argn(2);
    if rhs < 2 | rhs > 3 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d to %d expected.\n"), fname, 2, 3));
    end
    if rhs < 3 then
        rule = [];
    end
    rule = orvalis_check_choice(fname, rule, 3, ["negative", "nan"], "nan");
    [means, codes, gaps] = orvalis_monthly(fname, values, dates, "mean", rule);
    month = floor(modulo(codes, 1e8) / 1e6);
    regime = %nan * ones(12, 1);
    years = zeros(12, 1);
    missing = zeros(12, 1);
    for k = 1:12
        in_month = month == k;
        used = in_month & ~isnan(means);
        years(k) = size(find(used), "*");
        missing(k) = sum(gaps(in_month));
        if years(k) > 0 then
            regime(k) = mean(means(used));
        end
    end
endfunction
