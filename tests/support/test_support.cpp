#include "tests/support/test_support.h"

#include <algorithm>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace test_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tagwright-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Text dos(const std::string& host_path) {
    Text text;
    for (char c : host_path) text.push_back(c == '/' ? '\\' : c);
    return text;
}

std::string config_block_bytes(const ConfigBlock& block) {
    std::uint8_t record[config_record_size];
    encode_config_block(block, record);
    return std::string(reinterpret_cast<const char*>(config_marker), config_marker_size) +
           std::string(reinterpret_cast<char*>(record), sizeof record) + static_cast<char>(config_trailer);
}

void append_config_block_to(const std::string& program, const ConfigBlock& block) {
    write_file(program, read_file(program) + config_block_bytes(block));
}

std::string boot_state_bda() {
    std::string area(256, '\0');
    area[0x1A] = area[0x1C] = area[0x80] = 0x1E;
    area[0x82] = 0x3E;
    area[0x63] = '\xD4';
    area[0x64] = 0x03;
    return area;
}

std::vector<std::uint16_t> ring_keys(const std::string& area) {
    std::vector<std::uint16_t> keys;
    auto byte = [&](unsigned at) { return static_cast<std::uint8_t>(area.at(at)); };
    for (unsigned at = byte(0x1A); at != byte(0x1C) && keys.size() <= 16;) {
        keys.push_back(static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8));
        at = at + 2 > 0x3C ? 0x1E : at + 2;
    }
    return keys;
}

void empty_ring(const std::string& bda_path) {
    std::string area = read_file(bda_path);
    area.at(0x1A) = area.at(0x1C);
    write_file(bda_path, area);
}

std::string bin_dir() {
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
    write_file(in_path, input);
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);  // a group of its own, so that a hung run is stopped with all it started
        for (const std::string& setting : environment) {
            std::size_t eq = setting.find('=');
            std::string name = setting.substr(0, eq), value = setting.substr(eq + 1);
            if (value.empty()) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        if (!freopen(in_path.c_str(), "rb", stdin) || !freopen(out_path.c_str(), "wb", stdout)) _exit(126);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        dup2(fileno(stdout), STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    setpgid(child, child);
    RunResult result;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = read_file(out_path);
    return result;
}

TagwriteInstall::TagwriteInstall(const std::string& area_name) : area(dir / area_name) {
    for (const std::string& folder : {dir / "bin", ra, area}) std::filesystem::create_directories(folder);
    std::filesystem::copy_file(bin_dir() + "/TAGWRITE.EXE", program);
    write_file(bda, boot_state_bda());
}

RunResult TagwriteInstall::tagwrite(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment) const {
    std::vector<std::string> settings{"RA=" + ra, "TAGWRIGHT_BDA=" + bda};
    settings.insert(settings.end(), environment.begin(), environment.end());
    return run(program, arguments, settings);
}

std::vector<std::uint16_t> TagwriteInstall::waiting_keys() const { return ring_keys(read_file(bda)); }

void TagwriteInstall::empty_ring() const { test_support::empty_ring(bda); }

}  // namespace test_support
