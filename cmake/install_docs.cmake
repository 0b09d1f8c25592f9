# Run by `cmake --install` (cmake/install.cmake): the files that Debian wants
# beside the README in the documentation folder, made from the sources:
#   changelog.gz  CHANGES in the form of a Debian changelog (cmake/debian/changelog.awk)
#   copyright     the licences of every file, machine-readable (cmake/debian/copyright.in,
#                 with the text of LICENSE)
# Compressed with gzip -9n (no name, no time stamp), so that a build is reproducible.
function(tagwright_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

# A folder of this run's own: installs may run at once from one build (the
# package and the stage install tests do), and gzip replaces its input.
string(RANDOM LENGTH 12 run)
set(TAGWRIGHT_DOC_STAGING ${TAGWRIGHT_DOC_STAGING}/${run})
file(MAKE_DIRECTORY ${TAGWRIGHT_DOC_STAGING})
set(changelog ${TAGWRIGHT_DOC_STAGING}/changelog)
tagwright_run(awk -v package=tagwright -v "maintainer=${TAGWRIGHT_MAINTAINER}"
              -f ${TAGWRIGHT_SOURCE_DIR}/cmake/debian/changelog.awk ${TAGWRIGHT_SOURCE_DIR}/CHANGES
              OUTPUT_FILE ${changelog})
tagwright_run(gzip -9nf ${changelog})

# The licence's text as the body of a copyright file's paragraph: from its
# permission notice on, each line behind a blank, an empty line as " .".
file(READ ${TAGWRIGHT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" notice)
string(SUBSTRING "${licence}" ${notice} -1 licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " TAGWRIGHT_EXPAT_TEXT " ${licence}")
configure_file(${TAGWRIGHT_SOURCE_DIR}/cmake/debian/copyright.in ${TAGWRIGHT_DOC_STAGING}/copyright @ONLY)

set(prefix ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/+$" "" prefix "${prefix}")
file(INSTALL ${changelog}.gz ${TAGWRIGHT_DOC_STAGING}/copyright DESTINATION ${prefix}/${TAGWRIGHT_INSTALL_DOCDIR})
file(REMOVE_RECURSE ${TAGWRIGHT_DOC_STAGING})
