#pragma once
// A program started for a walk ends with the walk. The walk names itself in
// TAGWRIGHT_PARENT; a program that finds its own parent there asks the kernel
// for SIGKILL when that parent dies, and names itself for its own children. So a
// walk killed with SIGKILL takes TAGWRITE and its archiver with it, and none of
// them writes into the RA folder of the walk that comes next.

namespace host_files {

// Call first thing in main. Ends the program at once when the parent named is
// already gone. Without TAGWRIGHT_PARENT it does nothing.
void end_with_parent();

// The setting that makes the programs a walk starts end with it.
const char* parent_variable();

}  // namespace host_files
