# Run by `cmake --install` (cmake/install.cmake): fills in the manual page with
# the folders of this install and installs it as man1/tagwright.1.gz (gzip -9n:
# no name, no time stamp, so that a build is reproducible).
set(prefix ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/+$" "" prefix "${prefix}")
set(TAGWRIGHT_PARTS_PATH ${prefix}/${TAGWRIGHT_INSTALL_PARTSDIR})
set(TAGWRIGHT_DOC_PATH ${prefix}/${TAGWRIGHT_INSTALL_DOCDIR})
# As the tagwright command decides it at run time (tools/tagwright/places.cpp).
if(prefix STREQUAL "/usr")
  set(TAGWRIGHT_SYSTEM_PATH /etc/tagwright)
else()
  set(TAGWRIGHT_SYSTEM_PATH ${prefix}/etc/tagwright)
endif()
# The page's date: the source's last change, so that a build is reproducible.
file(TIMESTAMP ${TAGWRIGHT_MAN_SOURCE} TAGWRIGHT_MAN_DATE "%Y-%m-%d" UTC)
# A folder of this run's own: installs of other prefixes may run at once from
# one build, each with its own page.
string(RANDOM LENGTH 12 run)
set(TAGWRIGHT_MAN_STAGING ${TAGWRIGHT_MAN_STAGING}/${run})
configure_file(${TAGWRIGHT_MAN_SOURCE} ${TAGWRIGHT_MAN_STAGING}/tagwright.1 @ONLY)
execute_process(COMMAND gzip -9nf ${TAGWRIGHT_MAN_STAGING}/tagwright.1 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${TAGWRIGHT_MAN_STAGING}/tagwright.1")
endif()
file(INSTALL ${TAGWRIGHT_MAN_STAGING}/tagwright.1.gz DESTINATION ${prefix}/${TAGWRIGHT_INSTALL_MANDIR}/man1)
file(REMOVE_RECURSE ${TAGWRIGHT_MAN_STAGING})
