# The general libraries several folders link: threads (the calibration of
# many catchments, the block-wise runs) and nlohmann's JSON (the io layer's
# records, their tests and fuzz harness).
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
