#pragma once
// Shared by the picture and sound describer tests: headers built byte by byte,
// and the Debian encoders that make real files to check against.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace describer_fixtures {

// Little-endian bytes, appended in file order.
struct Bytes {
    std::string bytes;
    Bytes& u8(unsigned v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u24(std::uint32_t v) { return u16(v).u8(v >> 16); }
    Bytes& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& text(const std::string& s) {
        bytes += s;
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        bytes.append(n, '\0');
        return *this;
    }
    Bytes& fill_to(std::size_t size, char c = '\0') {
        if (bytes.size() < size) bytes.append(size - bytes.size(), c);
        return *this;
    }
    operator const std::string&() const { return bytes; }
};

// The full path of a program on PATH, or empty when it is not installed.
inline std::string find_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && test_support::exists(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

// Runs an installed tool; its output, or empty with ok false when it failed.
inline std::string run_tool(const std::string& tool, const std::vector<std::string>& arguments, bool& ok) {
    test_support::RunResult result = test_support::run(tool, arguments);
    ok = result.exit_code == 0;
    return result.output;
}

// Runs a shell command line in dir; its output, and whether it succeeded.
inline std::string shell(const std::string& dir, const std::string& command, bool& ok) {
    return run_tool("/bin/sh", {"-c", "cd '" + dir + "' && " + command}, ok);
}

inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

inline bool tools_present(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (find_tool(name).empty()) return false;
    return true;
}

// Tenths of numerator / denominator, a half rounded up, as the tags show them.
inline std::string tenths_of(unsigned long long numerator, unsigned long long denominator) {
    unsigned long long tenths = (numerator * 20 / denominator + 1) / 2;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace describer_fixtures
