#pragma once
// The configured copy of TAGWRITE.EXE in a settings folder: made complete or not
// at all, given the default settings when it has none, refused when its program
// is not whole.

#include <string>
#include <vector>

#include "shared/config_block.h"

namespace tagwright {

struct ReadyCopy {
    enum class Was { ready, made, given_defaults };
    std::string path;  // DIR/TAGWRITE.EXE
    Was was = Was::ready;
    ConfigBlock block;  // its settings, as found or as written
};

// Makes DIR's TAGWRITE.EXE fit for use. A missing copy is made from the installed
// one, with the adapters as its archivers followed by settings (twsetup's), under
// a temporary name in DIR that is renamed into place only when complete, so that
// a set-up that fails leaves no copy. A copy without a settings block gets the
// same. A copy whose program is not whole is refused. Returns 0, or the exit code
// after saying why.
int ready_copy(const std::string& dir, const std::vector<std::string>& settings, ReadyCopy& copy);

// Makes sure TWCONFIG.EXE is whole beside DIR's TAGWRITE.EXE, copied in when not.
int ready_twconfig(const std::string& dir);

// Says on stderr, in one line, that the copy was made or given the defaults.
void tell_what_was_done(const ReadyCopy& copy);

}  // namespace tagwright
