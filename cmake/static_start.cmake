# Programs started once per file or archive (TAGWRITE.EXE, the archiver adapters)
# are linked statically: with no shared library to load, the dynamic loader does
# not run and such a program starts as fast as a bare process.
# The sanitizer runtimes cannot be linked statically, so that build stays dynamic.
function(tagwright_static_start target)
  if(NOT TAGWRIGHT_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
