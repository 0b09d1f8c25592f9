# The file-manager stand-in: its listing handling as units, and whole walks of
# file areas with the real TAGWRITE, test archivers and the real adapters.
tagwright_unit_tests(filemgr_tests filemgr filemgr_core NEEDS filemgr twsetup TIMEOUT 120
                     DEFINES TAGWRIGHT_SOURCE="${CMAKE_SOURCE_DIR}")
