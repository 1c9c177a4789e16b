# Python 3: the interpreter the layer checks and the Python package's tests
# run in, and the headers and pybind11 the package's extension builds with.
# Debian's interpreter is the default: it is the one python3-numpy,
# python3-pytest and python3-distributed install into.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python 3 interpreter of the Python package")
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
if(Python3_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)
endif()
