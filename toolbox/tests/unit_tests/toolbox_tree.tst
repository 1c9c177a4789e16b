// The assembled toolbox: the loader registers GR4J, the unloader removes it
// and a second load brings it back; the demo runs; the help page is
// well-formed.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("toolbox_tree.tst") + "../../";
exec(root + "loader.sce", -1);
assert_checkequal(typeof(GR4J), "fptr");
exec(root + "loader.sce", -1);

exec(root + "demos/GR4J.dem.sce", -1);
assert_checkequal(typeof(GR4J(24, [350; 0; 90; 1.7], 1, 0, [0.5; 0.5])), "constant");

exec(root + "unloader.sce", -1);
assert_checkfalse(isdef("GR4J"));
exec(root + "loader.sce", -1);
assert_checkequal(size(GR4J(24, [350; 0; 90; 1.7], [1; 2], [0; 0], [0.5; 0.5])), [2 1]);

doc = xmlRead(root + "help/en_US/GR4J.xml");
assert_checkequal(doc.root.name, "refentry");
titles = xmlXPath(doc, "//*[local-name()=''title'']");
found = [];
for k = 1:titles.size
    found($ + 1) = titles(k).content;
end
for expected = ["Syntax", "Arguments", "Description", "Examples", "See also"]
    assert_checktrue(or(found == expected));
end
xmlDelete(doc);
