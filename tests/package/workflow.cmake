# The README's one command for the package, as a player runs it in the source tree: it passes
# only when the workflow ends with exit code 0 and says it generated the package. (A pass
# expression on the test alone would make ctest ignore the exit code.)
#   cmake -DCMAKE=CMAKE -DSOURCE_DIR=TREE -P workflow.cmake
execute_process(COMMAND ${CMAKE} --workflow --preset deb WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE code)
message("${said}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --workflow --preset deb ended with exit code ${code}")
endif()
if(NOT said MATCHES "package: [^\n]*snake_[0-9.]+_[a-z0-9]+\\.deb generated")
  message(FATAL_ERROR "cmake --workflow --preset deb ended with 0 but never said it generated "
                      "snake_VERSION_ARCH.deb")
endif()
