function orvalis_check_graphics(fname)
    // Refuses to draw where Scilab has no graphics (scilab-cli, -nwni).
    if getscilabmode() == "NWNI" then
        error(999, msprintf(_("%s: Graphics are not available in this Scilab session (scilab-cli or -nwni): run it in Scilab with graphics.\n"), fname));
    end
endfunction
