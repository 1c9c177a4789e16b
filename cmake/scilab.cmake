# Scilab 6 as installed by Debian's packages: the headers and libraries the
# Scilab 6 gateway builds against (scilab-include, scilab-cli), the
# interpreter its tests and the toolbox's macros run in, and the Java Scilab
# with a virtual X server that build the help jar and draw the plot tests
# (scilab, xvfb). SCILAB_FOUND says whether the gateway can be built;
# SCILAB_LIBRARY_DIR is where the gateway finds Scilab's libraries at run time.
find_path(SCILAB_INCLUDE_DIR api_scilab.h PATH_SUFFIXES scilab
  DOC "Directory of Scilab's api_scilab.h")
find_library(SCILAB_CLI_LIBRARY scilab-cli PATH_SUFFIXES scilab
  DOC "Scilab's libscilab-cli")
find_library(SCILAB_AST_LIBRARY sciast PATH_SUFFIXES scilab
  DOC "Scilab's libsciast (addCFunction)")
find_program(SCILAB_CLI_EXECUTABLE scilab-cli DOC "Scilab's command-line interpreter")
find_program(SCILAB_ADV_CLI_EXECUTABLE scilab-adv-cli DOC "Scilab with Java, without its desktop (help builder)")
find_program(XVFB_RUN_EXECUTABLE xvfb-run DOC "Runs one command under a virtual X server")

if(SCILAB_INCLUDE_DIR AND SCILAB_CLI_LIBRARY AND SCILAB_AST_LIBRARY)
  set(SCILAB_FOUND TRUE)
  get_filename_component(SCILAB_LIBRARY_DIR "${SCILAB_CLI_LIBRARY}" DIRECTORY)
else()
  set(SCILAB_FOUND FALSE)
endif()
