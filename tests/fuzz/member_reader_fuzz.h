#pragma once
// What the fuzz targets of the adapters' own archive readers share: the archive
// lies in a memory file, read through the same descriptor calls, and whatever its
// headers and packed data claim, the reader ends and gives bytes only for a
// member it took whole, never more than the limit.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "tools/adapters/own_reader.h"

template <typename Reader>
int fuzz_member_reader(const std::uint8_t* data, std::size_t size, Reader read_member) {
    static const int fd = memfd_create("archive", MFD_CLOEXEC);
    constexpr std::uint64_t limit = 1u << 20;
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    // The seeds' members are named LICENSE, A, B and C.
    for (const char* name : {"FILE_ID.DIZ", "DESC.SDI", "LICENSE", "B"}) {
        std::string bytes = "left over";
        adapters::MemberRead member = read_member(fd, std::string_view(name), limit, bytes);
        FUZZ_CHECK(member == adapters::MemberRead::taken ? bytes.size() <= limit : bytes.empty());
    }
    return 0;
}
