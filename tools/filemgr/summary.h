#pragma once
// What a walk did, printed at its end: files by the source of their description,
// files left out, and every file whose description was not taken as TAGWRITE gave it.

#include "tools/filemgr/walk.h"

namespace filemgr {

void print_summary(const Walk& walk, double elapsed);
// Whether any file was not described as it should have been (the walk's exit
// code says so).
bool files_not_done(const Walk& walk);

}  // namespace filemgr
