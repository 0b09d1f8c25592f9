# Where an install puts Tagwright, relative to the prefix. The DOS-named programs
# (TAGWRITE.EXE, TWCONFIG.EXE, the adapters) and the programs the tagwright
# command starts are helpers, kept off the PATH in the package's own folder
# under lib/, as Debian packages keep their helper programs.
include(GNUInstallDirs)
set(TAGWRIGHT_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tagwright)
set(TAGWRIGHT_INSTALL_PARTSDIR lib/tagwright CACHE STRING "Folder of tagwright's parts, relative to the prefix")
file(RELATIVE_PATH TAGWRIGHT_PARTS_RELATIVE /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TAGWRIGHT_INSTALL_PARTSDIR})
