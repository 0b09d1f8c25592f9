# How the programs started once per file or archive are linked: each as its start
# weighs against the goals of tools/bench_pass.sh and tools/bench_archives.sh
# (the figures are in the README).
#
# TAGWRITE.EXE starts twice for every file and needs no library but the C and
# C++ runtimes: linked statically, no dynamic loader runs and it starts as fast
# as a bare process. The Debian package's lintian override says so.
# The sanitizer runtimes cannot be linked statically, so that build stays dynamic.
function(tagwright_static_start target)
  if(NOT TAGWRIGHT_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# The archiver adapters need zlib, which a Debian package must load from the
# shared library (an embedded copy misses zlib's security updates). They load
# that and the C library only: the C++ runtime is linked in, which spares the
# loader most of its work. --as-needed drops libm, which the compiler driver
# names and the adapters do not use.
function(tagwright_shared_zlib_start target)
  if(NOT TAGWRIGHT_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
  endif()
endfunction()
