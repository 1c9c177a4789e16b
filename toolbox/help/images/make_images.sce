// Draws the images of the help pages of the plots (HYDROGRAPH.png,
// FLOWDURATION.png, FLOWSCATTER.png, REGIMEPLOT.png in this folder) from the examples of
// the pages, with the toolbox tree of a build. Run in the Java Scilab under
// a virtual X server, from the source tree:
//     ORVALIS_TOOLBOX_DIR=<build>/toolbox/orvalis xvfb-run -a scilab-adv-cli -nb -quit -f toolbox/help/images/make_images.sce
here = get_absolute_file_path("make_images.sce");
root = getenv("ORVALIS_TOOLBOX_DIR") + "/";
exec(root + "loader.sce", -1);
exec(root + "tests/graphics/check_png.sce", -1);
for name = ["HYDROGRAPH", "FLOWDURATION", "FLOWSCATTER", "REGIMEPLOT"]
    orvalis_draw_page_example(here + "../en_US/" + name + ".xml", here + name + ".png", 560, 360);
    mprintf("%s.png\n", name);
end
