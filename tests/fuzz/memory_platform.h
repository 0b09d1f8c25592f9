#pragma once
// The machine as the fuzz targets see it: files live in memory under their DOS
// path, nothing reaches a disk, no program is ever started. The targets drive it
// through these controls and read back what the code under test did with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace memory_platform {

// Forgets every file, open handle and record; run_program fails again.
void reset();

// Puts a file (the path as DOS shows it; compared without regard to case).
void put_file(std::string_view path, const std::uint8_t* bytes, std::size_t size);
void put_file(std::string_view path, std::string_view bytes);
// The bytes of a file; false when there is none.
bool file_bytes(std::string_view path, std::string& bytes);

// A read hands over at most this many bytes (0: as many as asked), so that the
// code's handling of short reads is reached with small inputs.
void set_read_chunk(std::uint16_t bytes);

// What reads did since reset(): the furthest byte any read asked for (position
// plus count) and the furthest it was given, and the handles still open.
struct ReadRecord {
    std::uint64_t furthest_asked = 0;
    std::uint64_t furthest_given = 0;
    std::uint32_t largest_request = 0;
    std::uint64_t bytes_given = 0;  // what every read gave, added up
    std::uint32_t opened = 0;
    std::uint32_t still_open = 0;
};
const ReadRecord& reads();

// The running program's path (default C:\TW\TAGWRITE.EXE).
void set_program_path(std::string_view path);
// What run_program answers (default false: the program could not be started).
void set_run_program_result(bool started);
std::uint32_t programs_started();
// A file that every started program leaves behind (as an archiver leaves what it
// extracted); cleared by reset().
void leave_on_run(std::string_view path, std::string_view bytes);

}  // namespace memory_platform
