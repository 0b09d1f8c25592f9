#pragma once
// Where the tagwright command finds its parts and the configured TAGWRITE.EXE.

#include <string>

namespace tagwright {

// The folder of the parts (filemgr, twsetup, TAGWRITE.EXE, TWCONFIG.EXE, the
// archiver adapters): the installed helper folder beside bin/, else the folder
// of the command itself (a build folder's bin/).
std::string parts_dir();

// The folder of a configured TAGWRITE.EXE (with TWCONFIG.EXE beside it):
// for the user $XDG_CONFIG_HOME/tagwright (~/.config/tagwright); for the whole
// system /etc/tagwright when installed under /usr, else PREFIX/etc/tagwright.
std::string user_config_dir();
std::string system_config_dir();

// The configured TAGWRITE.EXE a walk uses: the user's, else the system's;
// empty when there is neither.
std::string configured_tagwrite();

bool is_file(const std::string& path);

}  // namespace tagwright
