# The archiver adapters, the sample area and TAGWRITE with the adapters as its
# archivers: every archive is made at test time by the Debian archivers (or byte
# by byte where Debian has no maker; Hyper's packed streams by the tests' own
# packer, adapters/hyp_packer.cpp, which the folder's sources bring in).
tagwright_unit_tests(adapter_tests adapters tw_adapter tw_shared
  NEEDS archiver_adapters filemgr twsetup sample_area
  DEFINES TAGWRIGHT_SOURCE="${CMAKE_SOURCE_DIR}"
  LABELS adapters)
