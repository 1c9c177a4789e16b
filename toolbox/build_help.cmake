# Builds the help jar of the toolbox from its help pages, run at build time as
#     cmake -DSCILAB=<scilab-adv-cli> -DXVFB_RUN=<xvfb-run> -DTITLE=<chapter>
#           -DSOURCE_DIR=<toolbox sources> -DHELP_FILES=<help/en_US/A.xml,...>
#           -DSTAGING=<scratch dir> -DJAR=<jar to write> -P build_help.cmake
# HELP_FILES are the files of the help, relative to SOURCE_DIR: the pages
# help/en_US/<id>.xml and what they show (help/images/...).
# Scilab's help builder (tbx_build_help) needs the Java Scilab and an X
# display: it runs under a virtual X server started by xvfb-run. It works in a
# scratch directory, because it writes its master document and intermediate
# files beside the pages; only the jar is copied into the toolbox tree.
# The builder reports refused pages on its output but still exits 0 with a
# jar lacking them: the build fails unless the jar holds every page and the
# output names no error.
cmake_minimum_required(VERSION 3.25)

foreach(var SCILAB XVFB_RUN TITLE SOURCE_DIR HELP_FILES STAGING JAR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "build_help.cmake: ${var} not given")
  endif()
endforeach()

# HELP_FILES comes comma-separated: a list's semicolons do not survive a
# build rule's command line.
string(REPLACE "," ";" HELP_FILES "${HELP_FILES}")

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}/help/en_US" "${STAGING}/home")
set(PAGES "")
foreach(file IN LISTS HELP_FILES)
  get_filename_component(directory "${STAGING}/${file}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${directory}")
  if(file MATCHES "^help/en_US/([A-Za-z0-9_]+)\\.xml$")
    list(APPEND PAGES "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT PAGES)
  message(FATAL_ERROR "build_help.cmake: no page help/en_US/<id>.xml among the help files")
endif()
file(WRITE "${STAGING}/build_help.sce"
  "try\n"
  "    tbx_build_help(\"${TITLE}\", \"${STAGING}/help/en_US\");\n"
  "catch\n"
  "    mprintf(\"error: %s\\n\", lasterror());\n"
  "    exit(1);\n"
  "end\n")

# xvfb-run -a takes the first free display; two builds starting at the same
# moment may pick the same one, so a failed start is tried once more.
set(built_jar "${STAGING}/jar/scilab_en_US_help.jar")
foreach(attempt 1 2)
  file(REMOVE_RECURSE "${STAGING}/jar")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "HOME=${STAGING}/home" "SCIHOME=${STAGING}/home/scihome"
            "${XVFB_RUN}" -a "${SCILAB}" -nb -quit -nouserstartup -noatomsautoload
            -f "${STAGING}/build_help.sce"
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE status
    TIMEOUT 600)
  if(status EQUAL 0 AND EXISTS "${built_jar}")
    break()
  endif()
endforeach()

set(problems "")
if(NOT status EQUAL 0)
  list(APPEND problems "the help builder exited with ${status}")
endif()
# Lines such as "XML parsing error while generating documentation ..." or
# "error: ..." from the script above; the Java launcher's note of its options
# (a class path that may hold any name) is left out.
string(REGEX REPLACE "Picked up _JAVA_OPTIONS:[^\n]*" "" checked "${output}")
string(REGEX MATCHALL "[^\n]*([Ee]rror|Cannot parse|not handled)[^\n]*" error_lines "${checked}")
if(error_lines)
  list(APPEND problems "the help builder reported errors")
endif()
if(EXISTS "${built_jar}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${built_jar}"
                  OUTPUT_VARIABLE entries RESULT_VARIABLE list_status)
  if(NOT list_status EQUAL 0)
    list(APPEND problems "the jar cannot be read")
  endif()
  foreach(page IN LISTS PAGES)
    string(FIND "${entries}" "/${page}.html\n" at)
    if(at LESS 0)
      list(APPEND problems "the jar lacks the page ${page}")
    endif()
  endforeach()
else()
  list(APPEND problems "no jar was written")
endif()

if(problems)
  list(JOIN problems "; " problems)
  message(FATAL_ERROR "Help of the toolbox not built: ${problems}.\n"
                      "Output of the help builder:\n${output}")
endif()

get_filename_component(jar_dir "${JAR}" DIRECTORY)
file(REMOVE_RECURSE "${jar_dir}")
file(MAKE_DIRECTORY "${jar_dir}")
file(COPY_FILE "${built_jar}" "${JAR}")
list(LENGTH PAGES count)
message(STATUS "Help of the toolbox built: ${count} pages in ${JAR}")
