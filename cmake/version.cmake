# Tagwright's one version number, set here only. Every build that includes this
# file (the host build and the DOS build) gets it as TAGWRIGHT_VERSION and as the
# generated header <tagwright_version.h> in <build>/generated/:
#   TAGWRIGHT_VERSION      "1.0.0"  (--version, the Debian package)
#   TAGWRIGHT_VERSION_DOS  "1.00"   (the form DOS programs and FILE_ID.DIZ show)
set(TAGWRIGHT_VERSION_MAJOR 1)
set(TAGWRIGHT_VERSION_MINOR 0)
set(TAGWRIGHT_VERSION_PATCH 0)

set(TAGWRIGHT_VERSION ${TAGWRIGHT_VERSION_MAJOR}.${TAGWRIGHT_VERSION_MINOR}.${TAGWRIGHT_VERSION_PATCH})
if(TAGWRIGHT_VERSION_MINOR LESS 10)
  set(TAGWRIGHT_VERSION_DOS ${TAGWRIGHT_VERSION_MAJOR}.0${TAGWRIGHT_VERSION_MINOR})
else()
  set(TAGWRIGHT_VERSION_DOS ${TAGWRIGHT_VERSION_MAJOR}.${TAGWRIGHT_VERSION_MINOR})
endif()

# Who answers for Tagwright: the Debian package's Maintainer, the signature of
# its changelog entries and the contact of its copyright file.
set(TAGWRIGHT_MAINTAINER "Tagwright developers <tagwright@users.noreply.codeberg.org>")

set(TAGWRIGHT_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tagwright_version.h.in ${TAGWRIGHT_GENERATED_DIR}/tagwright_version.h @ONLY)
include_directories(${TAGWRIGHT_GENERATED_DIR})
