# The test that stands for one whose tools this machine lacks (snake_tests_lacking): it fails,
# saying what is missing.
message(FATAL_ERROR "${WHAT}")
