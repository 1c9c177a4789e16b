function ticks = orvalis_log_ticks(low, high)
    // Tick marks of a logarithmic axis from low to high (both above 0), all
    // labelled in one plain format ("0.5", "1", "20", "1e+04" only beyond
    // 1e5): 1, 2 and 5 times the powers of ten over spans of up to three
    // decades, the powers of ten (every second or fifth one past eight
    // decades) over longer spans.
    first = floor(log10(low));
    last = ceil(log10(high));
    decades = last - first;
    if decades <= 3 then
        powers = 10 .^ (first:last);
        locations = matrix([1; 2; 5] * powers, -1, 1);
    else
        every = 1;
        if decades > 8 then
            every = 2;
        end
        if decades > 16 then
            every = 5;
        end
        locations = matrix(10 .^ (every * ceil(first / every):every:last), -1, 1);
    end
    // A hair of tolerance keeps a bound that is itself a tick.
    keep = locations >= low * (1 - 1e-12) & locations <= high * (1 + 1e-12);
    locations = locations(keep);
    if locations == [] then
        locations = [low; high];
    end
    labels = emptystr(locations);
    for k = 1:size(locations, "*")
        labels(k) = msprintf("%g", locations(k));
    end
    ticks = tlist(["ticks", "locations", "labels"], locations, labels);
endfunction
