# The installed tool (label install): cmake --install into a fresh prefix, and the
# Debian package installed, used and purged on this machine (root only; skipped
# otherwise). Both walk a fresh sample area with the installed files alone and
# check that the manual page names every option. The package is also checked by
# lintian. Left out of the sanitizer pass: what they check is the install, not
# the code.
foreach(kind stage_install deb_package configured_copy lintian)
  add_test(NAME install_${kind} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/${kind}_test.sh ${CMAKE_BINARY_DIR} ${TAGWRIGHT_VERSION})
  set_tests_properties(install_${kind} PROPERTIES LABELS "install;no-sanitize" TIMEOUT 600 SKIP_RETURN_CODE 77)
endforeach()
