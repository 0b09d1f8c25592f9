# The fuzz build (cmake -DTAGWRIGHT_FUZZ=ON with clang++): libFuzzer targets that
# feed outside bytes to the parsers through an in-memory platform, and a smoke
# run of each from its seeds as a ctest labelled "fuzz". Nothing else is built.
#
# A target is tests/fuzz/<name>.cpp plus one line below:
#   tagwright_fuzz_target(<name> [SOURCES extra.cpp ...] [TIME seconds])
# Seeds are read from tests/fuzz/seeds/<name>/ and tests/fuzz/dict/<name>.dict
# is used when it exists.

include(CheckCXXSourceCompiles)
set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
check_cxx_source_compiles(
  "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
  TAGWRIGHT_LIBFUZZER_WORKS)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT TAGWRIGHT_LIBFUZZER_WORKS)
  message(WARNING "libFuzzer is not available with ${CMAKE_CXX_COMPILER} (install clang and libclang-rt-14-dev, "
                  "configure with -DCMAKE_CXX_COMPILER=clang++): the fuzz targets are skipped")
  return()
endif()

set(fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(TAGWRIGHT_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs in the ctest smoke run")

# The portable code, built once with the sanitizers and coverage, reaching the
# machine through the in-memory platform only.
set(fuzz_portable_sources ${portable_shared_sources} ${portable_tagwrite_sources} ${tagwrite_host_only_sources}
    ${tagwrite_host_library_sources} ${CMAKE_SOURCE_DIR}/tools/adapters/zip_reader.cpp
    ${CMAKE_SOURCE_DIR}/tools/adapters/member_names.cpp)
list(REMOVE_ITEM fuzz_portable_sources ${tagwrite_main})
add_library(fuzz_portable STATIC ${fuzz_portable_sources} ${fuzz_dir}/memory_platform.cpp)
target_link_libraries(fuzz_portable PUBLIC lzma zstd z)
target_compile_options(fuzz_portable PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)

enable_testing()
function(tagwright_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "TIME" "SOURCES" ${ARGN})
  if(NOT FUZZ_TIME)
    set(FUZZ_TIME ${TAGWRIGHT_FUZZ_SECONDS})
  endif()
  add_executable(fuzz_${name} ${fuzz_dir}/${name}.cpp ${FUZZ_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE ${fuzz_flags})
  target_link_options(fuzz_${name} PRIVATE ${fuzz_flags})
  target_link_libraries(fuzz_${name} PRIVATE fuzz_portable)
  set(options -max_total_time=${FUZZ_TIME} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
  if(EXISTS ${fuzz_dir}/dict/${name}.dict)
    list(APPEND options -dict=${fuzz_dir}/dict/${name}.dict)
  endif()
  # New inputs go to a scratch corpus in the build; the seeds stay as they are.
  set(scratch ${CMAKE_BINARY_DIR}/fuzz_corpus/${name})
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME fuzz_${name}
           COMMAND $<TARGET_FILE:fuzz_${name}> ${options} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz_${name}- ${scratch}
                   ${fuzz_dir}/seeds/${name})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

tagwright_fuzz_target(describers)
tagwright_fuzz_target(text_reader)
tagwright_fuzz_target(listing_lookup)
tagwright_fuzz_target(config_block)
tagwright_fuzz_target(placeholder)
tagwright_fuzz_target(files_bbs SOURCES ${CMAKE_SOURCE_DIR}/tools/filemgr/listing_file.cpp
                      ${CMAKE_SOURCE_DIR}/tools/filemgr/entry_owners.cpp ${CMAKE_SOURCE_DIR}/tools/filemgr/entry_text.cpp)
tagwright_fuzz_target(adapter_names SOURCES ${CMAKE_SOURCE_DIR}/tools/adapters/lsar_listing.cpp
                      ${CMAKE_SOURCE_DIR}/tools/adapters/member_names.cpp ${CMAKE_SOURCE_DIR}/tools/adapters/request.cpp)
tagwright_fuzz_target(zip_reader SOURCES ${CMAKE_SOURCE_DIR}/tools/adapters/zip_reader.cpp
                      ${CMAKE_SOURCE_DIR}/tools/adapters/member_names.cpp)
target_link_libraries(fuzz_zip_reader PRIVATE z)
foreach(format sqz hyp)
  tagwright_fuzz_target(${format}_reader SOURCES ${CMAKE_SOURCE_DIR}/tools/adapters/${format}_reader.cpp
                        ${CMAKE_SOURCE_DIR}/tools/adapters/own_reader.cpp ${CMAKE_SOURCE_DIR}/tools/adapters/member_names.cpp)
  target_link_libraries(fuzz_${format}_reader PRIVATE z)
endforeach()
# The same target holding every answer the reader settles against unzip's own
# (TAGWRIGHT_FUZZ_UNZIP=1: one unzip run for each), in a scratch corpus of its own.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz_corpus/zip_reader_unzip)
add_test(NAME fuzz_zip_reader_unzip
         COMMAND ${CMAKE_COMMAND} -E env TAGWRIGHT_FUZZ_UNZIP=1 $<TARGET_FILE:fuzz_zip_reader>
                 -max_total_time=${TAGWRIGHT_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -dict=${fuzz_dir}/dict/zip_reader.dict -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz_zip_reader_unzip-
                 ${CMAKE_BINARY_DIR}/fuzz_corpus/zip_reader_unzip ${fuzz_dir}/seeds/zip_reader)
set_tests_properties(fuzz_zip_reader_unzip PROPERTIES LABELS fuzz TIMEOUT 300)
tagwright_fuzz_target(key_decoder SOURCES ${CMAKE_SOURCE_DIR}/platform/host/key_table.cpp
                      ${CMAKE_SOURCE_DIR}/platform/host/cp437.cpp)
tagwright_fuzz_target(description_import)
tagwright_fuzz_target(terminal_keys SOURCES ${CMAKE_SOURCE_DIR}/platform/host/terminal_keys.cpp
                      ${CMAKE_SOURCE_DIR}/platform/host/key_table.cpp ${CMAKE_SOURCE_DIR}/platform/host/cp437.cpp)
