# The tests, unless TAGWRIGHT_TESTS is off or GoogleTest is missing: the fast
# set-up (tools/setup.sh) installs only what the programs need, and tools/test.sh
# installs the rest (.ci/packages-test) before it configures again.
option(TAGWRIGHT_TESTS "Build the tests" ON)
if(TAGWRIGHT_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest is missing (libgtest-dev, which tools/test.sh installs): no tests")
    return()
  endif()
  enable_testing()
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/tests)
endif()
