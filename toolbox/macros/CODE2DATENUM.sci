function dn = CODE2DATENUM(codes, varargin)
    // Scilab datenum values of date codes YYYYMMDDhhmm.
    fname = "CODE2DATENUM";
    if argn(2) <> 1 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d expected.\n"), fname, 1));
    end
    orvalis_check_real(fname, codes, 1);
    if codes == [] then
        dn = [];
        return
    end
    [y, mo, d, h, mi, ok] = orvalis_code_parts(codes);
    gap = isnan(matrix(codes, -1, 1));
    bad = find(~ok & ~gap, 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Date codes YYYYMMDDhhmm expected, not %.17g (element %d).\n"), ..
                            fname, 1, codes(bad), bad));
    end
    dn = %nan * ones(gap);
    if or(ok) then
        dn(ok) = datenum(y(ok), mo(ok), d(ok)) + (h(ok) * 60 + mi(ok)) / 1440;
    end
    dn = matrix(dn, size(codes));
endfunction
