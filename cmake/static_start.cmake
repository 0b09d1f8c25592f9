# How the programs started once per file or archive are linked, chosen by what
# their start costs against the goals of tools/bench_pass.sh and
# tools/bench_archives.sh (CPU time a start, measured with perf stat):
#
# TAGWRITE.EXE starts twice for every file and uses no library but the C and C++
# runtimes. Linked statically, no dynamic loader runs and it starts as fast as a
# bare process (0.85 to 1.07 ms against 1.11 to 1.27 ms for /bin/true); linked
# against the shared C library alone it takes 1.51 to 1.56 ms, against the shared
# C++ library too 2.47 to 3.12 ms. The package's lintian overrides say so.
function(tagwright_static_start target)
  if(NOT TAGWRIGHT_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# The archiver adapters need zlib, which a Debian package must take from the
# shared library (an embedded copy would miss zlib's security updates). Only the
# shared C library and zlib are loaded: the C++ runtime is linked in, which saves
# the loader most of its work (PKUNZIP.EXE's start 2.18 ms against 4.31 ms with
# the shared C++ library; 1.29 ms static). --as-needed drops libm, which the
# compiler driver names and the adapters do not use.
# The sanitizer runtimes cannot be linked statically, so that build stays dynamic.
function(tagwright_shared_zlib_start target)
  if(NOT TAGWRIGHT_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
  endif()
endfunction()
