function q = orvalis_flow_gaps(q)
    // Flows with their missing values (negative, NaN, infinite) as NaN,
    // which Scilab's polylines leave as gaps.
    q(orvalis_missing(q, "negative")) = %nan;
endfunction
