#!/bin/bash
# Checks the help jar of an assembled toolbox tree against its help pages:
# every page of help/en_US is in the jar as HTML, in its table of contents
# and its map (so the help browser lists and opens it), the chapter carries
# the toolbox's title, and every link or image of a page is in the jar.
# Prints each fault found; exits 1 if any, 0 otherwise.
#   check_help_jar.sh CMAKE TOOLBOX_DIR TITLE
set -u
cmake=${1:?usage: check_help_jar.sh CMAKE TOOLBOX_DIR TITLE}
toolbox=${2:?usage: check_help_jar.sh CMAKE TOOLBOX_DIR TITLE}
title=${3:?usage: check_help_jar.sh CMAKE TOOLBOX_DIR TITLE}

toolbox=$(cd "$toolbox" && pwd) || exit 2
jar="$toolbox/jar/scilab_en_US_help.jar"
if [ ! -f "$jar" ]; then
    echo "FAIL: no help jar at $jar"
    exit 1
fi

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$cmake" -E tar xf "$jar") || { echo "FAIL: $jar cannot be read"; exit 1; }
help="$work/scilab_en_US_help"

faults=0
fault() {
    echo "FAIL: $*"
    faults=$((faults + 1))
}

grep -q "<title>$title</title>" "$help/jhelpset.hs" 2>/dev/null || fault "the chapter is not titled $title"

pages=0
for page in "$toolbox"/help/en_US/*.xml; do
    [ -e "$page" ] || continue
    id=$(basename "$page" .xml)
    pages=$((pages + 1))
    [ -s "$help/$id.html" ] || fault "$id: no page $id.html in the jar"
    grep -q "<tocitem target=\"$id\"" "$help/jhelptoc.xml" 2>/dev/null || fault "$id: not in the table of contents"
    grep -q "<mapID target=\"$id\" url=\"$id.html\"" "$help/jhelpmap.jhm" 2>/dev/null || fault "$id: not in the map"
    grep -q "<refname>$id</refname>" "$page" || fault "$id: the page names another function"
done
[ "$pages" -gt 0 ] || fault "no help page in $toolbox/help/en_US"

# Links between pages are relative hrefs to NAME.html, images relative srcs
# (in single or double quotes); each must be in the jar.
for html in "$help"/*.html; do
    for target in $(grep -o 'href="[^"#:]*\.html' "$html" | sed 's/^href="//' | sort -u); do
        [ -f "$help/$target" ] || fault "$(basename "$html"): link to $target, which the jar lacks"
    done
    for image in $(grep -o "<img src=[\"'][^\"':]*[\"']" "$html" | sed "s/^<img src=.//; s/.\$//; s|^\./||" | sort -u); do
        [ -f "$help/$image" ] || fault "$(basename "$html"): image $image, which the jar lacks"
    done
done

echo "$pages pages checked, $faults faults"
[ "$faults" -eq 0 ]
