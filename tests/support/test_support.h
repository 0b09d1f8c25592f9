#pragma once
// Small helpers that every test suite shares: a temporary folder that cleans up
// after itself, whole-file reads and writes, and running a built program.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/text.h"

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
// A host path as the programs see it (every "/" as "\").
Text dos(const std::string& host_path);

// Folder of the built programs (TAGWRITE.EXE and its neighbours).
std::string bin_dir();

struct RunResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};
// Runs program with arguments and extra environment settings ("NAME=value"; a
// setting "NAME=" with nothing after it removes NAME), feeding input on standard input.
RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {}, const std::string& input = "");

}  // namespace test_support
