function missing = orvalis_missing(values, rule)
    // Marks the missing values of a series: NaN and infinite values always,
    // negative values too under the rule "negative" (rainfall, PE, flows).
    missing = isnan(values) | isinf(values);
    if rule == "negative" then
        missing = missing | values < 0;
    end
endfunction
