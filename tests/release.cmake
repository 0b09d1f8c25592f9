# The DOS release (label dos): tools/build_dos.sh --release makes
# build-dos/release/TAGWRIGH.ZIP once the DOS programs are built; its tests then
# unpack it, describe it with TAGWRITE and run its programs under DOSBox.
add_test(NAME dos_release_build COMMAND ${CMAKE_SOURCE_DIR}/tools/build_dos.sh --release)
set_tests_properties(dos_release_build PROPERTIES
  FIXTURES_REQUIRED dos_programs FIXTURES_SETUP dos_release LABELS "dos;no-sanitize" TIMEOUT 600)

add_executable(dos_release_test
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/release_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/dos_machine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(dos_release_test PRIVATE tw_shared tw_host_console_stream GTest::gtest_main)
add_dependencies(dos_release_test tagwrite archiver_adapters)
add_test(NAME dos_release COMMAND dos_release_test)
set_tests_properties(dos_release PROPERTIES
  FIXTURES_REQUIRED dos_release LABELS "dos;no-sanitize" TIMEOUT 300
  ENVIRONMENT "TAGWRIGHT_BIN=${CMAKE_BINARY_DIR}/bin;TAGWRIGHT_DOS_BUILD=${CMAKE_SOURCE_DIR}/build-dos")
