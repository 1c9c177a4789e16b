# The general libraries several folders link: threads (the calibration of
# many catchments, the block-wise runs), nlohmann's JSON (the io layer's
# records, their tests and fuzz harness) and SLEEF (Debian's libsleef-dev:
# the elementary functions of numerics/deterministic_math.h, the same bits on
# every CPU), found through its pkg-config file.
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SLEEF REQUIRED IMPORTED_TARGET sleef)
