function [y, mo, d, h, mi, ok] = orvalis_code_parts(codes)
    // Splits date codes YYYYMMDDhhmm into year, month, day, hour and minute
    // (columns), and marks in ok the codes that name a time: a whole number,
    // a Gregorian date of the years 1 to 9999 and a time of day from 00:00 to
    // 23:59, or 24:00 (the end of the day, as CONVDATE writes it).
    c = matrix(codes, -1, 1);
    ok = ~isnan(c) & abs(c) < %inf;
    ok(ok) = c(ok) == floor(c(ok)) & c(ok) >= 0;
    c(~ok) = 0;
    y = floor(c / 1e8);
    r = c - y * 1e8;
    mo = floor(r / 1e6);
    r = r - mo * 1e6;
    d = floor(r / 1e4);
    r = r - d * 1e4;
    h = floor(r / 100);
    mi = r - h * 100;
    ok = ok & y >= 1 & y <= 9999 & mo >= 1 & mo <= 12 & d >= 1;
    ok(ok) = d(ok) <= orvalis_month_length(y(ok), mo(ok));
    ok = ok & ((h <= 23 & mi <= 59) | (h == 24 & mi == 0));
endfunction
