# Observed data shared by the project's test machines, beside the source
# tree; the tests that need it (C++ and Python) skip when it is not there.
set(ORVALIS_SHARED_DATA "${PROJECT_SOURCE_DIR}/../shared/data" CACHE PATH "Folder of the shared observed data sets")
