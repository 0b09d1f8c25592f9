# `cmake --install` and the `programs` target.
#   bin/tagwright                     the one command on the PATH
#   lib/tagwright/                    its parts: TAGWRITE.EXE, TWCONFIG.EXE, the
#                                     archiver adapters, filemgr, twsetup,
#                                     make_sample_area (DOS names: off the PATH)
#   share/man/man1/tagwright.1.gz     the manual page
#   share/doc/tagwright/              README.md, changelog.gz (CHANGES), copyright
#   share/lintian/overrides/tagwright what the Debian package does on purpose
include(${CMAKE_CURRENT_LIST_DIR}/install_dirs.cmake)

set(tagwright_parts tagwrite filemgr twsetup
    adapter_pkunzip adapter_pkunpak adapter_arj adapter_lha adapter_rar adapter_zoo adapter_pak adapter_sevenzip adapter_unace
    adapter_sqz adapter_hyper)
if(TARGET twconfig)
  list(APPEND tagwright_parts twconfig)
endif()

# What a user runs, without the tests: tools/setup.sh builds only this.
add_custom_target(programs DEPENDS tagwright ${tagwright_parts} sample_area)

install(TARGETS tagwright DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${tagwright_parts} DESTINATION ${TAGWRIGHT_INSTALL_PARTSDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/sample_area/make_sample_area DESTINATION ${TAGWRIGHT_INSTALL_PARTSDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${TAGWRIGHT_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME tagwright)
install(CODE "
  set(TAGWRIGHT_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  set(TAGWRIGHT_MAINTAINER \"${TAGWRIGHT_MAINTAINER}\")
  set(TAGWRIGHT_DOC_STAGING ${CMAKE_BINARY_DIR}/doc)
  set(TAGWRIGHT_INSTALL_DOCDIR ${TAGWRIGHT_INSTALL_DOCDIR})
  include(${CMAKE_CURRENT_LIST_DIR}/install_docs.cmake)
")

# The manual page names the folders of the install, known only when it runs
# (cmake --install --prefix, CPack's /usr): it is filled in then.
set(TAGWRIGHT_MAN_SOURCE ${CMAKE_SOURCE_DIR}/docs/tagwright.1.in)
install(CODE "
  set(TAGWRIGHT_VERSION ${TAGWRIGHT_VERSION})
  set(TAGWRIGHT_MAN_SOURCE ${TAGWRIGHT_MAN_SOURCE})
  set(TAGWRIGHT_MAN_STAGING ${CMAKE_BINARY_DIR}/man)
  set(TAGWRIGHT_INSTALL_PARTSDIR ${TAGWRIGHT_INSTALL_PARTSDIR})
  set(TAGWRIGHT_INSTALL_DOCDIR ${TAGWRIGHT_INSTALL_DOCDIR})
  set(TAGWRIGHT_INSTALL_MANDIR ${CMAKE_INSTALL_MANDIR})
  include(${CMAKE_CURRENT_LIST_DIR}/install_man.cmake)
")
