# The archiver adapters, kind:FILE (FILE.EXE is the DOS archiver's name): built by
# tools/adapters and named by `tagwright where`, from this one list.
set(TAGWRIGHT_ADAPTERS pkunzip:PKUNZIP pkunpak:PKUNPAK arj:ARJ lha:LHA rar:RAR zoo:ZOO pak:PAK sevenzip:7ZA unace:UNACE
    sqz:SQZ hyper:HYPER)
set(TAGWRIGHT_ADAPTER_FILES)
foreach(pair ${TAGWRIGHT_ADAPTERS})
  string(REGEX REPLACE "^[^:]*:" "" file_name ${pair})
  list(APPEND TAGWRIGHT_ADAPTER_FILES ${file_name}.EXE)
endforeach()
