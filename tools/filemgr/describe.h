#pragma once
// filemgr --describe FILE...: the description a walk would write for each
// file, printed instead of written, for a BBS's upload processor and for
// scripts. Nothing of the files' folders is read but the files and their
// companions, nor written at all: each file is shown to TAGWRITE through a link
// in a private folder of its own, which goes when the description is done.

namespace filemgr {

// argv[0] is "--describe"; the exit code: 0 when every file got a description,
// 1 when one did not, 2 for a usage error or a file that cannot be described.
int describe_files(int argc, char** argv);

}  // namespace filemgr
