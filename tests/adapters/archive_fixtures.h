#pragma once
// Archives for the adapter tests, made at test time: by the Debian archivers
// where Debian has one that makes archives (zip, arj, arc, jlha, 7-Zip), else
// written byte by byte (RAR, RAR 5, ZOO, and LHA entries that are symbolic links).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fixtures {

// The CRC-32 of ZIP, ARJ and RAR, and the CRC-16 of ARC, PAK, LHA and ZOO.
std::uint32_t crc32(const std::string& bytes);
std::uint16_t crc16(const std::string& bytes);

struct Entry {
    std::string name;
    std::string bytes;
    std::string link_target;  // not empty: the entry is a symbolic link to this
};

// zip64: a ZIP in the ZIP64 layout, which the adapter leaves to unzip (it reads
// a plain ZIP itself): the tests of how unzip is run use it.
enum class Maker { zip, zip64, arj, arc, jlha, sevenzip, lha_bytes, rar_bytes, rar5_bytes, zoo_bytes };

struct Outcome {
    int exit_code = -1;  // -1 when the program did not end by itself
    std::string output;  // standard output and standard error together
};

// Runs argv[0] (searched on PATH when it holds no "/") in folder, with extra
// settings "NAME=value" ("NAME=" removes NAME) and no standard input.
Outcome run_in(const std::string& folder, const std::vector<std::string>& argv,
               const std::vector<std::string>& environment = {});

// Makes the archive folder/archive_name holding entries (each packed from a
// staging folder under folder); returns its path.
std::string make_archive(Maker maker, const std::string& folder, const std::string& archive_name,
                         const std::vector<Entry>& entries);

// Written by hand: LHA level-1 headers with Unix modes, stored (-lh0-) files and
// -lhd- symbolic links; RAR 2.x blocks, stored files, links as Unix links.
std::string lha_bytes(const std::vector<Entry>& entries);
std::string rar_bytes(const std::vector<Entry>& entries);
// RAR 5 blocks with stored files and their CRC-32s (no links).
std::string rar5_bytes(const std::vector<Entry>& entries);
// A ZOO 2.x archive of stored files, each directory entry with its CRC (no links).
std::string zoo_bytes(const std::vector<Entry>& entries);

// The folder of the real archives that the tests read (tests/data/archives).
std::string real_archives();
// The LICENSE text that several of them hold, as STORE.ZOO keeps it stored.
std::string license_text();
std::uint32_t little_endian(const std::string& bytes, std::size_t at, int count);

using test_support::names_in;
bool is_link(const std::string& path);

}  // namespace fixtures
