#pragma once
// Starting the parts of the tagwright command.

#include <string>
#include <vector>

#include "shared/config_block.h"

namespace tagwright {

// Replaces this process by PROGRAM with ARGUMENTS; returns only when it cannot
// be started (after saying why), with the exit code to use.
int become(const std::string& program, const std::vector<std::string>& arguments);

// Replaces this process by the part NAME from the parts folder, with ARGUMENTS,
// so that its exit code and its signals are the command's own. Returns only
// when it cannot be started (after saying why), with the exit code to use.
int become_part(const std::string& name, const std::vector<std::string>& arguments);

// Runs the part NAME and waits: its exit code (128 + the signal that ended it).
int run_part(const std::string& name, const std::vector<std::string>& arguments);

// The adapters' folder is written into TAGWRITE's block when its DOS form fits
// the block's 40 characters; otherwise as drive T:, which the command maps for
// the parts it starts (unless TAGWRIGHT_DRIVE_T is set already).
std::string archivers_setting();
void map_parts_drive();

// False, after saying what to do, when the archivers of the copy's block name
// that drive while the user's TAGWRIGHT_DRIVE_T names another folder: a walk
// would run that folder's programs as the adapters.
bool archivers_drive_is_parts(const ConfigBlock& block, const std::string& copy);

}  // namespace tagwright
