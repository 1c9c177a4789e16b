// The assembled toolbox: the loader registers the twenty-three functions (the
// trace switch orvalis_trace among them), the
// unloader removes them and a second load brings them back; the demos run;
// every help page is well-formed, with its sections.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("toolbox_tree.tst") + "../../";
// Every macro has a header comment where head_comments reads it: the
// lines right after its function line.
for file = findfiles(root + "macros", "*.sci")'
    text = mgetl(root + "macros/" + file);
    assert_checktrue(part(stripblanks(text(1)), 1:9) == "function ");
    assert_checktrue(part(stripblanks(text(2)), 1:2) == "//");
end
exec(root + "loader.sce", -1);
names = ["AREG", "AVRG", "CONVDATE", "GR4J", "GR2M", "ETP", "PROPAG", "GENEPAR", "GENEPLUIE", "CORRIGE", ..
         "CRITERIA", "CALIBRATE", "REPORT", "GR4JSTATE", "GR2MSTATE", "GR5J", "GR6J", "GR1A", "PEOUDIN", "SNOW", "FORECAST", "HINDCAST", ..
         "GR4JSNOW", "GR5JSNOW", "GR6JSNOW", ..
         "orvalis_trace"];
for name = names
    assert_checkequal(typeof(evstr(name)), "fptr");
end
// The Scilab functions of macros/, from the library orvalislib.
macros = ["ISO2CODE", "CODE2ISO", "DATENUM2CODE", "CODE2DATENUM", "DAY2DATENUM", "DATENUM2DAY", ..
          "DAILY2MONTHLY", "MONTHLYREGIME", "HYDROGRAPH", "FLOWDURATION", "FLOWSCATTER", "REGIMEPLOT", "orvalis_example_file"];
assert_checkequal(typeof(orvalislib), "library");
for name = macros
    assert_checkequal(typeof(evstr(name)), "function");
end
exec(root + "loader.sce", -1);

exec(root + "demos/GR4J.dem.sce", -1);
exec(root + "demos/chain.dem.sce", -1);
assert_checkfalse(isdef("demo_chain"));
exec(root + "demos/calibration.dem.sce", -1);
assert_checkfalse(isdef("demo_calibration"));
// The demo gateway lists every demo file of the tree.
exec(root + "demos/orvalis.dem.gateway.sce", -1);
assert_checkequal(gsort(basename(subdemolist(:, 2)), "g", "i"), ..
                  gsort(basename(findfiles(root + "demos", "*.dem.sce")), "g", "i"));
clear subdemolist;
assert_checkequal(typeof(GR4J(24, [350; 0; 90; 1.7], 1, 0, [0.5; 0.5])), "constant");

exec(root + "unloader.sce", -1);
for name = [names, macros, "orvalislib"]
    assert_checkfalse(isdef(name));
end
exec(root + "loader.sce", -1);
assert_checkequal(size(GR4J(24, [350; 0; 90; 1.7], [1; 2], [0; 0], [0.5; 0.5])), [2 1]);

// One page per function, named after it.
pages = gsort(basename(findfiles(root + "help/en_US", "*.xml")), "g", "i");
assert_checkequal(pages, gsort([names, macros]', "g", "i"));
for name = [names, macros]
    doc = xmlRead(root + "help/en_US/" + name + ".xml");
    assert_checkequal(doc.root.name, "refentry");
    assert_checkequal(doc.root.attributes.id, name);
    titles = xmlXPath(doc, "//*[local-name()=''title'']");
    found = [];
    for k = 1:titles.size
        found($ + 1) = titles(k).content;
    end
    for expected = ["Syntax", "Arguments", "Description", "Examples", "See also"]
        assert_checktrue(or(found == expected));
    end
    // The page's example runs (the examples of the plots draw under a
    // virtual X server, in the tests of tests/graphics/).
    example = xmlXPath(doc, "//*[local-name()=''programlisting'']");
    assert_checkequal(example.size, 1);
    if or(name == ["HYDROGRAPH", "FLOWDURATION", "FLOWSCATTER", "REGIMEPLOT"]) & getscilabmode() == "NWNI" then
        xmlDelete(doc);
        continue
    end
    code = example(1).content;
    if size(code, "*") == 1 then
        code = strsplit(code, ascii(10));
    end
    if execstr(code, "errcatch") <> 0 then
        error(name + ".xml: the example fails: " + lasterror());
    end
    xmlDelete(doc);
end
