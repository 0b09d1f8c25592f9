#pragma once
// Archiver adapters: programs named as the DOS archivers that TAGWRITE starts
// (PKUNZIP.EXE, PKUNPAK.EXE, ARJ.EXE, LHA.EXE, RAR.EXE, ZOO.EXE, PAK.EXE,
// 7ZA.EXE). Each takes the DOS command tail as its arguments, has the Debian
// archiver that reads the archive extract FILE_ID.DIZ and DESC.SDI into a
// private folder, and copies only regular files of those names, and only those
// that the archiver reported extracted without error, into the current folder.
// Every failure ends quietly, exit 0.

#include <string>
#include <vector>

namespace adapters {

enum class Kind { pkunzip, pkunpak, arj, lha, rar, zoo, pak, sevenzip };

// What the command tail asks for.
struct Request {
    bool valid = false;  // a known command and an archive were given
    std::string archive;
    bool want_file_id = false;  // FILE_ID.DIZ
    bool want_desc = false;     // DESC.SDI
};

// Reads the arguments that follow the program name.
Request parse_request(Kind kind, const std::vector<std::string>& arguments);

// The whole adapter; returns the exit code (always 0).
int run_adapter(Kind kind, int argc, char** argv);

}  // namespace adapters
