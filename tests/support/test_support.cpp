/*
 * Gives the suites their temporary folders, their view of the BIOS data area and a way to run
 * built programs. run() passes input and output through files in a scratch folder and leaves
 * starting, waiting and the time limit to child_process. TagwriteInstall builds on it: the program
 * runs in another process, so the data area is a file whose path goes to it in the environment,
 * and the ring helpers read or change that file between runs.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "platform/host/child_process.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace test_support {
namespace {

// Cuts at the first "=", so "A=b=c" gives "A"; a setting without "=" is all name. The view points
// into the argument and must not outlive it.
std::string_view name_of_setting(std::string_view setting) { return setting.substr(0, setting.find('=')); }

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tagwright-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer,
    // and pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken rights away from the folder, and its entries cannot be removed without
    // them. Errors go into ignored because an exception leaving a destructor would end the
    // process.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string and no error; process_ended relies on this.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat looks at the name itself, so a link whose target is missing still exists.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    // With an error code the iterator does not throw for a missing folder but starts at its end,
    // so the loop is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) result.emplace_back(*entry);
    for (const std::string& change : changes) {
        // The old entry goes first, so a changed name never appears twice and the last change to
        // it wins.
        std::erase_if(result, [&](const std::string& setting) { return name_of_setting(setting) == name_of_setting(change); });
        // "A=" is no longer than its name plus one, so it only removes; "A=x" is longer and is
        // added.
        if (change.size() > name_of_setting(change).size() + 1) result.push_back(change);
    }
    return result;
}

Text dos(const std::string& host_path) {
    Text text;
    for (char c : host_path) text.push_back(c == '/' ? '\\' : c);
    return text;
}

std::string config_block_bytes(const ConfigBlock& block) {
    std::uint8_t record[config_record_size];
    encode_config_block(block, record);
    // Both parts are given with their lengths, since a zero byte in them would otherwise end the
    // string early.
    return std::string(reinterpret_cast<const char*>(config_marker), config_marker_size) +
           std::string(reinterpret_cast<char*>(record), sizeof record) + static_cast<char>(config_trailer);
}

void append_config_block_to(const std::string& program, const ConfigBlock& block) {
    // The old content is read in full before write_file empties the file, because the argument is
    // built before the call.
    write_file(program, read_file(program) + config_block_bytes(block));
}

std::string boot_state_bda() {
    std::string area(256, '\0');
    // Equal head and tail mean an empty ring. Only low bytes are set; the high bytes stay zero
    // from the fill.
    area[0x1A] = area[0x1C] = area[0x80] = 0x1E;
    area[0x82] = 0x3E;
    area[0x63] = '\xD4';
    area[0x64] = 0x03;
    return area;
}

std::vector<std::uint16_t> ring_keys(const std::string& area) {
    std::vector<std::uint16_t> keys;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    auto byte = [&](unsigned at) { return static_cast<std::uint8_t>(area.at(at)); };
    // The ring has 16 words, from 0x1E to 0x3D. The size limit ends the walk after 17 keys when a
    // damaged tail is never met, for example an odd one.
    for (unsigned at = byte(0x1A); at != byte(0x1C) && keys.size() <= 16;) {
        keys.push_back(static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8));
        // After the word at 0x3C the next offset would be 0x3E, so the walk returns to 0x1E. With
        // head 0x3C and tail 0x20 it reads the words at 0x3C and 0x1E.
        at = at + 2 > 0x3C ? 0x1E : at + 2;
    }
    return keys;
}

void empty_ring(const std::string& bda_path) {
    std::string area = read_file(bda_path);
    // The low byte is enough, as ring offsets stay below 0x100. The old key words remain in the
    // area but are no longer waiting.
    area.at(0x1A) = area.at(0x1C);
    write_file(bda_path, area);
}

bool process_ended(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or ")", so the last ")" is
    // sought; the state letter follows one space later. No ")" at all means the process has no
    // stat file any more.
    std::size_t close_paren = stat.rfind(')');
    return close_paren == std::string::npos || stat.substr(close_paren + 2, 1) == "Z";
}

std::string bin_dir() {
    // The environment wins over the folder built in at compile time. The last fallback is
    // relative, so it depends on the current directory.
    const char* from_environment = std::getenv("TAGWRIGHT_BIN");
#ifdef TAGWRIGHT_BIN
    return from_environment ? from_environment : TAGWRIGHT_BIN;
#else
    return from_environment ? from_environment : "build/bin";
#endif
}

RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, const std::string& input, const std::string& folder,
              int time_limit_seconds) {
    TempDir scratch;
    std::string in_path = scratch / "in", out_path = scratch / "out";
    // Files in place of pipes mean that neither side can block on a full pipe while the other
    // waits.
    write_file(in_path, input);
    child_process::Command command;
    command.environment = environment_with(environment);
    command.program = program;
    if (program.find('/') == std::string::npos) {
        const char* path = nullptr;
        // The search uses the PATH the child will get, including a caller's change to it, and not
        // this process's own. The pointer stays valid as long as command.environment is left
        // alone.
        for (const std::string& setting : command.environment)
            if (setting.starts_with("PATH=")) path = setting.c_str() + 5;
        command.program = child_process::find_on_path(program, path ? path : "/bin:/usr/bin");
    }
    command.name = program;
    command.arguments = arguments;
    command.folder = folder;
    // Close-on-exec keeps this extra descriptor out of the started program, which should have the
    // file as its standard input only.
    int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    command.input = in;
    // One descriptor for both streams means one file position, so output and errors stay in the
    // order written and do not overwrite each other.
    command.output = command.errors = out;
    child_process::Waiting waiting;
    waiting.deadline = child_process::deadline_in(time_limit_seconds);
    child_process::Outcome outcome = child_process::run(command, waiting);
    close(in);
    close(out);
    RunResult result;
    result.exit_code = outcome.started ? outcome.exit_code() : 127;
    result.timed_out = outcome.timed_out;
    // The output is read before scratch is removed on return. A program that did not start has
    // none, so the reason takes its place.
    result.output = outcome.started ? read_file(out_path) : program + ": cannot be started: " + outcome.error + "\n";
    return result;
}

// area can use dir here because dir is declared first in the class and so is built first.
TagwriteInstall::TagwriteInstall(const std::string& area_name) : area(dir / area_name) {
    for (const std::string& folder : {dir / "bin", ra, area}) std::filesystem::create_directories(folder);
    // Each install gets its own copy, so a test can append a configuration block without touching
    // the built program.
    std::filesystem::copy_file(bin_dir() + "/TAGWRITE.EXE", program);
    write_file(bda, boot_state_bda());
}

RunResult TagwriteInstall::tagwrite(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment) const {
    std::vector<std::string> settings{"RA=" + ra, "TAGWRIGHT_BDA=" + bda};
    // The caller's settings come last, so they can replace or remove RA and TAGWRIGHT_BDA.
    settings.insert(settings.end(), environment.begin(), environment.end());
    return run(program, arguments, settings);
}

std::vector<std::uint16_t> TagwriteInstall::waiting_keys() const { return ring_keys(read_file(bda)); }

// The qualified name is needed: the member hides the free function of the same name.
void TagwriteInstall::empty_ring() const { test_support::empty_ring(bda); }

std::uint64_t bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // The file holds pairs such as "rchar: 123", and the key keeps its colon. The count covers the
    // whole process since its start, so a test compares two calls.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    ADD_FAILURE() << "/proc/self/io tells no bytes read";
    return 0;
}

}  // namespace test_support
