#!/bin/bash
# Installs the toolbox's ATOMS archive into a scratch Scilab home, offline,
# the way a user does (atomsInstall(archive, "user"), then atomsLoad), and
# checks the installed module: its files, its Scilab functions, GR4J run from
# it equal to GR4J of the build tree, its help chapter when the archive has
# the jar, the autoload of a new session, and its removal (atomsRemove).
#   atoms_install.sh SCILAB ARCHIVE TOOLBOX_DIR
# Exits 77 (skipped) when SCILAB or unzip, with which ATOMS unpacks archives,
# is missing.
set -u
scilab=${1:?usage: atoms_install.sh SCILAB ARCHIVE TOOLBOX_DIR}
archive=${2:?usage: atoms_install.sh SCILAB ARCHIVE TOOLBOX_DIR}
toolbox=${3:?usage: atoms_install.sh SCILAB ARCHIVE TOOLBOX_DIR}

if ! command -v "$scilab" >/dev/null 2>&1; then
    echo "SKIPPED: $scilab not found; the ATOMS install of the toolbox is not tested."
    exit 77
fi
if ! command -v unzip >/dev/null 2>&1; then
    echo "SKIPPED: unzip not found (ATOMS unpacks zip archives with it); the ATOMS install is not tested."
    exit 77
fi
if [ ! -f "$archive" ]; then
    echo "FAIL: no archive at $archive"
    exit 1
fi

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"

# The first session: install, load, run, compare.
cat >"$work/install.sce" <<EOF
scratch = "$home";
archive = "$archive";
tree = "$toolbox";
// ATOMS keeps its modules under SCIHOME: it must be in the scratch home.
assert_checkequal(strindex(SCIHOME, scratch), 1);
// Offline: installing a local archive then leaves the repositories alone.
atomsSetConfig("offLine", "True");
atomsInstall(archive, "user");
assert_checktrue(atomsIsInstalled("orvalis"));
installed = atomsGetInstalledPath("orvalis");
installed = pathconvert(strsubst(installed, "SCIHOME", SCIHOME), %t, %t);
assert_checkequal(strindex(installed, SCIHOME), 1);
for file = ["DESCRIPTION", "loader.sce", "unloader.sce", "etc/orvalis.start", "etc/orvalis.quit", ..
            "help/en_US/GR4J.xml", "demos/GR4J.dem.sce", "tests/unit_tests/gr4j_reference.tst"]
    if ~isfile(installed + file) then
        error("the installed module lacks " + file);
    end
end
assert_checktrue(size(findfiles(installed + "sci_gateway"), "*") >= 1);

assert_checkfalse(isdef("GR4J"));
atomsLoad("orvalis");
assert_checktrue(atomsIsLoaded("orvalis"));
P = [0; 12; 30; 4; 0; 0; 8; 0; 0; 0];
E = [3; 2; 1; 2; 3; 4; 3; 3; 4; 4];
X = [350; 0; 90; 1.7];
[Q, S] = GR4J(24, X, P, E, [0.6; 0.7]);
assert_checkequal(size(Q), [10 1]);
assert_checktrue(and(Q > 0));
// The Scilab functions of macros/, if the module has any, are defined after
// atomsLoad (which keeps the libraries its loader makes, not the functions
// a loader defines by itself).
macros = findfiles(installed + "macros", "*.sci");
for k = 1:size(macros, "*")
    name = strsubst(macros(k), ".sci", "");
    if ~isdef(name) then
        error("after atomsLoad, " + name + " of macros/ is not defined");
    end
end

// The help chapter, registered from the installed jar when there is one.
global %helps;
jar = installed + "jar";
if isfile(jar + "/scilab_en_US_help.jar") then
    rows = find(%helps(:, 2) == "ORVALIS");
    assert_checkequal(size(rows, "*"), 1);
    assert_checkequal(pathconvert(%helps(rows, 1), %f, %t), pathconvert(jar, %f, %t));
    mprintf("help chapter registered from the installed jar\n");
else
    assert_checkfalse(or(%helps(:, 2) == "ORVALIS"));
    mprintf("the archive has no help jar (help not built)\n");
end

// The same run from the build tree, loaded over the installed module.
exec(tree + "/loader.sce", -1);
[Q2, S2] = GR4J(24, X, P, E, [0.6; 0.7]);
assert_checkequal(Q, Q2);
assert_checkequal(S, S2);
mprintf("installed and loaded from %s\n", installed);
EOF

# A second session: ATOMS loads the module at start-up (no -noatomsautoload).
cat >"$work/autoload.sce" <<EOF
assert_checktrue(atomsIsLoaded("orvalis"));
Q = GR4J(24, [350; 0; 90; 1.7], [0; 12; 30], [3; 2; 1], [0.6; 0.7]);
assert_checkequal(size(Q), [3 1]);
mprintf("loaded at start-up\n");
EOF

# A third session, the module not loaded: its removal.
cat >"$work/remove.sce" <<EOF
installed = pathconvert(strsubst(atomsGetInstalledPath("orvalis"), "SCIHOME", SCIHOME), %t, %t);
assert_checktrue(isdir(installed));
atomsRemove("orvalis", "user");
assert_checkfalse(atomsIsInstalled("orvalis"));
assert_checkfalse(isdir(installed));
mprintf("removed\n");
EOF

status=0
for session in install autoload remove; do
    if [ "$session" = autoload ]; then
        flags=()
    else
        flags=(-noatomsautoload)
    fi
    if (HOME="$home" exec timeout 300 "$scilab" -nb -quit -nouserstartup "${flags[@]}" -f "$work/$session.sce" \
            </dev/null >"$work/$session.txt" 2>&1); then
        echo "PASS $session"
        sed 's/^/    /' "$work/$session.txt" | grep -v '^ *$'
    else
        echo "FAIL $session (exit status $?)"
        sed 's/^/    /' "$work/$session.txt"
        status=1
        break
    fi
done
exit $status
