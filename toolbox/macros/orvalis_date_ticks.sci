function ticks = orvalis_date_ticks(t0, t1)
    // Tick marks of a time axis running from datenum t0 to t1: the first days
    // of months every 1, 2, 3, 6 or 12 months, or of years every 2, 5, 10 ...,
    // at most about eight of them, labelled YYYY-MM; days labelled YYYY-MM-DD
    // on spans shorter than two months.
    span = t1 - t0;
    if span < 60 then
        steps = [1 2 5 7 14];
        k = find(span ./ steps <= 8, 1);
        if k == [] then
            k = size(steps, "*");
        end
        locations = (ceil(t0):steps(k):floor(t1))';
        parts = datevec(locations);
        labels = msprintf("%04d-%02d-%02d\n", parts(:, 1:3));
    else
        months = [1 2 3 6 12 24 60 120 240 600 1200];
        k = find(span / 30.44 ./ months <= 8, 1);
        if k == [] then
            k = size(months, "*");
        end
        step = months(k);
        first = datevec(floor(t0));
        index = first(1) * 12 + first(2) - 1;     // months since January of year 0
        index = ceil(index / step) * step;
        last = datevec(floor(t1));
        stop = last(1) * 12 + last(2) - 1;
        index = (index:step:stop)';
        year = floor(index / 12);
        month = index - 12 * year + 1;
        locations = datenum(year, month, ones(year));
        keep = locations >= t0 & locations <= t1;
        locations = locations(keep);
        labels = msprintf("%04d-%02d\n", [year(keep), month(keep)]);
    end
    if locations == [] then
        locations = t0;
        parts = datevec(floor(t0));
        labels = msprintf("%04d-%02d-%02d\n", parts(1:3));
    end
    ticks = tlist(["ticks", "locations", "labels"], locations, labels);
endfunction
