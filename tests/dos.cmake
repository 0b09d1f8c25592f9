# The DOS programs under DOSBox (label dos). The first test builds them with
# tools/build_dos.sh into build-dos/ (never build/bin/); each group of tests then
# shares one headless DOSBox run. Left out of the sanitizer pass: the DOS
# programs are the same there, and DOSBox is the slow part.
set(dos_build_dir ${CMAKE_SOURCE_DIR}/build-dos)
add_test(NAME dos_build COMMAND ${CMAKE_SOURCE_DIR}/tools/build_dos.sh)
set_tests_properties(dos_build PROPERTIES FIXTURES_SETUP dos_programs LABELS "dos;no-sanitize" TIMEOUT 600)

add_executable(dos_programs_test
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/dos_programs_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/squeeze_it_dos_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/dos_machine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(dos_programs_test PRIVATE tw_shared tw_host_console_stream GTest::gtest_main)
target_compile_definitions(dos_programs_test PRIVATE TAGWRIGHT_SOURCE="${CMAKE_SOURCE_DIR}")
# The SQZ group runs the Linux SQZ.EXE adapter beside the real Squeeze It.
add_dependencies(dos_programs_test tagwrite adapter_sqz)

# One CTest test per group: each runs DOSBox once.
foreach(group DosDescribe DosSqueezeIt DosStartup DosConfiguration DosMonochrome DosSwapXms DosSwapEms DosSwapFile)
  add_test(NAME dos_${group} COMMAND dos_programs_test --gtest_filter=${group}.*)
  set_tests_properties(dos_${group} PROPERTIES
    FIXTURES_REQUIRED dos_programs LABELS "dos;no-sanitize" TIMEOUT 300
    ENVIRONMENT "TAGWRIGHT_BIN=${CMAKE_BINARY_DIR}/bin;TAGWRIGHT_DOS_BUILD=${dos_build_dir}")
endforeach()
