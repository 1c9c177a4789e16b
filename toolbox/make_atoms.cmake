# Packs the assembled toolbox tree as a binary ATOMS module, run at build time
# as
#     cmake -DTREE=<build>/toolbox/orvalis -DSTAGING=<scratch dir>
#           -DARCHIVE=<build>/toolbox/orvalis-<version>.zip -P make_atoms.cmake
# ATOMS takes a zip holding one directory with the DESCRIPTION at its top;
# atomsInstall(archive, "user") unpacks it under SCIHOME/atoms and atomsLoad
# runs its loader.sce. The archive holds the tree as built: loader and
# unloader, DESCRIPTION, etc/ (start and quit scripts), the compiled gateway
# in sci_gateway/, the help pages and, when it was built, the help jar in
# jar/, the demos and tests, and the macros when the tree has any.
cmake_minimum_required(VERSION 3.25)

foreach(var TREE STAGING ARCHIVE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "make_atoms.cmake: ${var} not given")
  endif()
endforeach()

foreach(required DESCRIPTION loader.sce unloader.sce etc/orvalis.start etc/orvalis.quit)
  if(NOT EXISTS "${TREE}/${required}")
    message(FATAL_ERROR "make_atoms.cmake: the toolbox tree lacks ${required}")
  endif()
endforeach()
file(GLOB gateway_libraries "${TREE}/sci_gateway/*")
if(NOT gateway_libraries)
  message(FATAL_ERROR "make_atoms.cmake: the toolbox tree has no gateway library")
endif()

get_filename_component(top "${TREE}" NAME)
file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}")
file(COPY "${TREE}" DESTINATION "${STAGING}")

# The zip is written beside and then renamed, so an interrupted build never
# leaves a partial archive under the final name.
file(REMOVE "${ARCHIVE}.part")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}.part" --format=zip "${top}"
                WORKING_DIRECTORY "${STAGING}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${ARCHIVE}.part")
  message(FATAL_ERROR "make_atoms.cmake: the archive could not be written (${status})")
endif()
file(RENAME "${ARCHIVE}.part" "${ARCHIVE}")
file(REMOVE_RECURSE "${STAGING}")
