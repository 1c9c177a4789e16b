function codes = ISO2CODE(iso, varargin)
    // Date codes YYYYMMDDhhmm of ISO 8601 date strings.
    fname = "ISO2CODE";
    if argn(2) <> 1 then
        error(999, msprintf(_("%s: Wrong number of input arguments: %d expected.\n"), fname, 1));
    end
    if iso == [] then
        codes = [];
        return
    end
    if typeof(iso) <> "string" then
        error(999, msprintf(_("%s: Wrong type for input argument #%d: A string matrix expected.\n"), fname, 1));
    end
    s = stripblanks(matrix(iso, -1, 1));
    n = size(s, 1);
    codes = %nan * ones(n, 1);
    blank = s == "";
    dated = (zeros(n, 1) == 1);
    dated(grep(s, "/^\d{4}-\d{2}-\d{2}$/", "r")) = %t;
    timed = (zeros(n, 1) == 1);
    timed(grep(s, "/^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:00)?$/", "r")) = %t;
    formed = dated | timed;
    y = zeros(n, 1); mo = y; d = y; h = y; mi = y;
    if or(formed) then
        y(formed) = strtod(part(s(formed), 1:4));
        mo(formed) = strtod(part(s(formed), 6:7));
        d(formed) = strtod(part(s(formed), 9:10));
    end
    if or(timed) then
        h(timed) = strtod(part(s(timed), 12:13));
        mi(timed) = strtod(part(s(timed), 15:16));
    end
    c = y * 1e8 + mo * 1e6 + d * 1e4 + h * 100 + mi;
    [cy, cmo, cd, ch, cmi, ok] = orvalis_code_parts(c);
    ok = ok & formed;
    bad = find(~ok & ~blank, 1);
    if bad <> [] then
        error(999, msprintf(_("%s: Wrong value for input argument #%d: Dates ""YYYY-MM-DD"" or ""YYYY-MM-DD hh:mm"" expected, not ""%s"" (element %d).\n"), ..
                            fname, 1, s(bad), bad));
    end
    codes(ok) = c(ok);
    codes = matrix(codes, size(iso));
endfunction
