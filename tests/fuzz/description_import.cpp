// Descriptions that files carry: a FILE_ID.DIZ or DESC.SDI that an archiver
// leaves in RA's folder, or an .ADS (LF lines) or .SDA companion beside the
// file, all with bytes from the input. What reaches the description buffer is
// the source's lines (by the companion's or the archive's line rules) joined by
// CR LF, with none after the last and nothing from behind a Ctrl-Z. A FILE_ID.DIZ
// or DESC.SDI of blanks and line ends only is no description: the next one is
// taken, or none.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/config_block.h"
#include "tagwrite/archive_import.h"
#include "tagwrite/run_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"
#include "tests/fuzz/reference_lines.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

// Anything but blanks and line ends before the first Ctrl-Z.
bool holds_text(std::string_view bytes) {
    for (char c : bytes.substr(0, bytes.find('\x1A')))
        if (c != ' ' && c != '\r' && c != '\n') return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::uint8_t choice = in.byte();
    std::uint16_t chunk = in.byte();
    std::string_view second = (choice & 4) ? in.until(0) : std::string_view();
    std::string_view bytes = in.rest();

    memory_platform::reset();
    memory_platform::set_read_chunk(chunk);
    run = RunState();
    run.ra_dir = "C:\\RA\\";
    run.config = creation_config_block();
    set_config_text(run.config.archivers_path, Text("C:\\ARC\\"));
    std::string buffer;
    std::string expected;
    if (choice & 1) {
        // A companion: .ADS lines end at LF, .SDA lines at CR, CR LF or LF.
        bool lf_only = choice & 2;
        memory_platform::put_file("C:\\FILES\\GAME.ADS", bytes);
        use_companion_file(Text("C:\\FILES\\GAME.ADS"), lf_only);
        expected = joined(lf_only ? fuzz::lines_lf_only(bytes) : fuzz::lines_cr_or_lf(bytes));
        FUZZ_CHECK(memory_platform::file_bytes("C:\\FILES\\GAME.ADS", buffer));  // a companion stays
    } else {
        // An archiver that leaves FILE_ID.DIZ (with a DESC.SDI beside it when the
        // input says so), or DESC.SDI alone: FILE_ID.DIZ is taken first.
        bool desc_only = choice & 8;
        memory_platform::put_file("C:\\ARC\\PKUNZIP.EXE", "");
        memory_platform::put_file("C:\\FILES\\GAME.ZIP", "PK");
        memory_platform::set_run_program_result(true);
        memory_platform::leave_on_run(desc_only ? "C:\\RA\\DESC.SDI" : "C:\\RA\\FILE_ID.DIZ", bytes);
        if (!desc_only && (choice & 4)) memory_platform::leave_on_run("C:\\RA\\DESC.SDI", second);
        run_archiver(Text("PKUNZIP.EXE"), Text("C:\\FILES\\GAME.ZIP"));
        FUZZ_CHECK(memory_platform::programs_started() == 1);
        // The file taken does not stay in RA's folder.
        FUZZ_CHECK(!memory_platform::file_bytes(desc_only ? "C:\\RA\\DESC.SDI" : "C:\\RA\\FILE_ID.DIZ", buffer));
        std::string_view taken = bytes;
        if (!holds_text(bytes)) taken = !desc_only && (choice & 4) ? second : std::string_view();
        if (!holds_text(taken)) {
            FUZZ_CHECK(memory_platform::reads().still_open == 0);
            FUZZ_CHECK(!run.description_written);
            return 0;
        }
        expected = joined(fuzz::lines_cr_or_lf(taken));
    }
    FUZZ_CHECK(memory_platform::reads().still_open == 0);
    FUZZ_CHECK(run.description_written);
    FUZZ_CHECK(memory_platform::file_bytes(description_buffer_path().view(), buffer));
    if (buffer != expected)
        std::fprintf(stderr, "buffer \"%s\"\nreference \"%s\"\n", fuzz::shown(buffer).c_str(), fuzz::shown(expected).c_str());
    FUZZ_CHECK(buffer == expected);
    return 0;
}
