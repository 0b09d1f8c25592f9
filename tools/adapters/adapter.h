#pragma once
// Archiver adapters: programs named as the DOS archivers that TAGWRITE starts
// (PKUNZIP.EXE, PKUNPAK.EXE, ARJ.EXE, LHA.EXE, RAR.EXE, ZOO.EXE, PAK.EXE,
// 7ZA.EXE, UNACE.EXE, SQZ.EXE, HYPER.EXE). Each takes the DOS command tail as its
// arguments, has the Debian archiver that reads the archive extract FILE_ID.DIZ
// and DESC.SDI into a private folder, and copies only regular files of those
// names, and only those that the archiver reported extracted without error, into
// the current folder. SQZ.EXE and HYPER.EXE, whose formats no Debian archiver
// reads, read the archive themselves and write only what passed their checks.
// Every failure ends quietly, exit 0. A stop (SIGINT, SIGTERM, SIGHUP) kills the
// archiver at work and removes the private folder; the adapter then ends of
// that signal.

#include "tools/adapters/request.h"

namespace adapters {

// The whole adapter; returns the exit code (always 0).
int run_adapter(Kind kind, int argc, char** argv);

// SQZ.EXE and HYPER.EXE: the whole adapter, with the readers of our own and
// nothing of the archivers' adapters (no zlib), so that it can start as a static
// program.
int run_own_reader_adapter(Kind kind, int argc, char** argv);

}  // namespace adapters
