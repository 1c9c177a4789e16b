function sums = orvalis_accumulate(slot, values, m)
    // Sums of values by slot (1 to m), each taken in the order of the series
    // as sum() takes it: a column of m sums, 0 for a slot without values.
    sums = zeros(m, 1);
    count = size(slot, "*");
    if count == 0 then
        return
    end
    slot = matrix(slot, -1, 1);
    values = matrix(values, -1, 1);
    // Sorting on (slot, position) keeps each slot's values in series order.
    [sorted, order] = gsort([slot, (1:count)'], "lr", "i");
    values = values(order);
    sorted = sorted(:, 1);
    ends = [find(sorted(1:$-1) <> sorted(2:$)), count];
    starts = ones(ends);
    if size(ends, "*") > 1 then
        starts(2:$) = ends(1:$-1) + 1;
    end
    for r = 1:size(ends, "*")
        sums(sorted(ends(r))) = sum(values(starts(r):ends(r)));
    end
endfunction
