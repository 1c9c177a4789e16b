// Checks on the PNG files the plot tests draw, read back with Java's
// ImageIO (the Java Scilab only).
//   orvalis_png_colours(file, width, height) returns the image's pixels, one
//   row [red green blue] each, after checking its size;
//   orvalis_check_drawn(file, width, height, colours) checks that the image
//   has that size, holds many colours (it is not blank) and holds every
//   colour of the rows [red green blue] of colours, each on at least 20
//   pixels.

function rgb = orvalis_png_colours(file, width, height)
    assert_checktrue(isfile(file));
    jimport javax.imageio.ImageIO;
    jimport java.io.File;
    image = ImageIO.read(File.new(file));
    assert_checkequal(double([image.getWidth(), image.getHeight()]), [width, height]);
    argb = double(image.getRGB(0, 0, width, height, [], 0, width));
    jremove image;
    argb = matrix(argb, -1, 1);
    argb(argb < 0) = argb(argb < 0) + 2^32;
    rgb = [modulo(floor(argb / 65536), 256), modulo(floor(argb / 256), 256), modulo(argb, 256)];
endfunction

function orvalis_check_drawn(file, width, height, colours)
    rgb = orvalis_png_colours(file, width, height);
    white = and(rgb == 255, "c");
    // Axes, labels and curves cover more than a small share of the image.
    assert_checktrue(sum(bool2s(~white)) > 0.02 * width * height);
    assert_checktrue(size(unique(rgb, "r"), 1) >= 8);
    for k = 1:size(colours, 1)
        count = sum(bool2s(and(rgb == ones(size(rgb, 1), 1) * colours(k, :), "c")));
        if count < 20 then
            error(msprintf("%s: colour [%d %d %d] on %d pixels, 20 at least expected", file, colours(k, :), count));
        end
    end
endfunction

// Runs the example of a help page with its plot drawn into the PNG file
// png of width by height pixels instead of a new figure window (its
// "scf();" left out).
function orvalis_draw_page_example(page, png, width, height)
    doc = xmlRead(page);
    example = xmlXPath(doc, "//*[local-name()=''programlisting'']");
    code = example(1).content;
    xmlDelete(doc);
    if size(code, "*") == 1 then
        code = strsplit(code, ascii(10));
    end
    code = strsubst(code, "scf();", "");
    driver("png");
    xinit(png);
    figure = gcf();
    figure.axes_size = [width, height];
    if execstr(code, "errcatch") <> 0 then
        message = lasterror();
        xend();
        error(page + ": the example fails: " + message);
    end
    xend();
endfunction
