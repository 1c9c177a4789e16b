// The help chapter: the loader registers the tree's help jar as the chapter
// ORVALIS, once whatever was loaded before, and keeps the other chapters; the
// unloader removes it. A tree without a jar registers no chapter, and a build
// that makes the help (ORVALIS_HELP_EXPECTED=1) must have put the jar in the
// tree. The See also of every page leads to other functions of the toolbox.
// <-- CLI SHELL MODE -->
root = get_absolute_file_path("help_chapter.tst") + "../../";
global %helps;
jar = pathconvert(fullpath(root + "jar"), %f, %t);
built = isfile(jar + "/scilab_en_US_help.jar");
if getenv("ORVALIS_HELP_EXPECTED", "0") == "1" then
    if ~built then
        error("the build makes the help but the tree has no jar: " + jar);
    end
end

function rows = chapter_rows(title)
    global %helps;
    rows = [];
    if %helps <> [] then
        rows = find(%helps(:, 2) == title);
    end
endfunction

function check_registered(jar, built)
    global %helps;
    rows = chapter_rows("ORVALIS");
    if built then
        assert_checkequal(size(rows, "*"), 1);
        assert_checkequal(pathconvert(fullpath(%helps(rows, 1)), %f, %t), jar);
    else
        assert_checkequal(rows, []);
    end
    assert_checkequal(size(chapter_rows("Another toolbox"), "*"), 1);
endfunction

// A chapter of the same title from another tree is replaced; another
// toolbox's chapter stays.
add_help_chapter("Another toolbox", TMPDIR, %F);
add_help_chapter("ORVALIS", TMPDIR, %F);
exec(root + "loader.sce", -1);
check_registered(jar, built);
exec(root + "loader.sce", -1);
check_registered(jar, built);

exec(root + "unloader.sce", -1);
assert_checkequal(chapter_rows("ORVALIS"), []);
assert_checkequal(size(chapter_rows("Another toolbox"), "*"), 1);
exec(root + "loader.sce", -1);
check_registered(jar, built);

// See also: one section per page, each member a link to another page of the
// toolbox (not to a Scilab builtin, not to the page itself).
names = basename(findfiles(root + "help/en_US", "*.xml"));
assert_checktrue(size(names, "*") >= 14);
for name = names'
    doc = xmlRead(root + "help/en_US/" + name + ".xml");
    sections = xmlXPath(doc, "//*[local-name()=''refsection''][normalize-space(*[local-name()=''title''])=''See also'']");
    assert_checkequal(sections.size, 1);
    members = xmlXPath(sections(1), ".//*[local-name()=''member'']");
    links = xmlXPath(sections(1), ".//*[local-name()=''member'']/*[local-name()=''link'']");
    if members.size == 0 | links.size <> members.size then
        error(name + ".xml: each See also member must be one link");
    end
    for k = 1:links.size
        target = links(k).attributes.linkend;
        if links(k).attributes.type <> [] | ~or(target == names) | target == name then
            error(name + ".xml: See also " + target + " is not another function of the toolbox");
        end
    end
    // Every link of the page, See also or not, leads to a page of the toolbox
    // or, with type "scilab", into Scilab's own help.
    all_links = xmlXPath(doc, "//*[local-name()=''link'']");
    for k = 1:all_links.size
        target = all_links(k).attributes.linkend;
        if all_links(k).attributes.type == [] & ~or(target == names) then
            error(name + ".xml: link to " + string(target) + ", which is no page of the toolbox");
        end
    end
    xmlDelete(doc);
end
