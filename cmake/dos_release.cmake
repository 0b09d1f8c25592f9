# The DOS release (target `release` of the DOS build; tools/build_dos.sh --release):
# build-dos/release/TAGWRIGH.ZIP as a BBS release is made, with TAGWRITE.EXE,
# TWCONFIG.EXE, TAGWRITE.DOC (code page 437, CR LF lines) and FILE_ID.DIZ.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
set(release_dir ${CMAKE_BINARY_DIR}/release)
set(release_zip ${release_dir}/TAGWRIGH.ZIP)
set(release_sources ${CMAKE_CURRENT_LIST_DIR}/../docs/TAGWRITE.DOC ${CMAKE_CURRENT_LIST_DIR}/../docs/FILE_ID.DIZ.in)
add_custom_command(OUTPUT ${release_zip}
  COMMAND ${CMAKE_COMMAND} -DVERSION_DOS=${TAGWRIGHT_VERSION_DOS} -DDOCS=${CMAKE_CURRENT_LIST_DIR}/../docs
          -DPROGRAMS=${CMAKE_BINARY_DIR}/bin -DOUT=${release_dir} -P ${CMAKE_CURRENT_LIST_DIR}/dos_release_zip.cmake
  DEPENDS tagwrite twconfig ${release_sources} ${CMAKE_CURRENT_LIST_DIR}/dos_release_zip.cmake
  COMMENT "DOS release: ${release_zip}" VERBATIM)
add_custom_target(release DEPENDS ${release_zip})
