# `cpack` in the build folder makes tagwright_<version>_<arch>.deb from what
# `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tagwright)
set(CPACK_PACKAGE_VERSION ${TAGWRIGHT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAGWRIGHT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "describes the files of RA 2 bulletin-board file areas")
set(CPACK_PACKAGE_DESCRIPTION "The tagwright command fills in the FILES.BBS descriptions of a file area as\n\
RA 2's file manager does with TAGWRITE.EXE: the FILE_ID.DIZ or DESC.SDI of an\n\
archive, picture and sound tags, module titles and listed descriptions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link (dpkg-shlibdeps), and the archivers the
# adapters hand their work to: unzip for the archives nearly every area holds,
# the others recommended; what make_sample_area needs is suggested.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unzip")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "arj, lhasa, nomarch, unar, unrar-free, 7zip | p7zip-full, man-db")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zip, arc, jlha-utils, imagemagick, sox")
# On purge: the system-wide configured TAGWRITE.EXE that tagwright setup --system made.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
