#pragma once
// The DOS tests' machines: DOSBox running a batch of DOS commands over a folder
// mounted as C:, and the host programs over a folder mapped as drive C:, each
// with the BIOS keyboard ring read back after every run of TAGWRITE.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace dos_test {

// Where the DOS build put its programs (build-dos/bin) and the tests' own
// helpers (build-dos/test-bin).
std::string dos_bin_dir();
std::string dos_test_bin_dir();

// Key words as the tests write them: "3000 1C0D 6A00".
std::string key_list(const std::vector<std::uint16_t>& keys);

// The 80x25 character bytes of a screen dump, one string a row, and the
// attribute of one cell (column and row from 1).
std::vector<std::string> screen_rows(const std::string& dump);
std::uint8_t screen_attribute(const std::string& dump, int x, int y);
bool screen_shows(const std::string& dump, const std::string& text);

// A folder given to DOSBox as drive C:, and the batch it runs there. DOS creates
// names in capitals; the tests name files in capitals too.
class DosBox {
public:
    DosBox();
    std::string host(const std::string& dos_relative) const;  // "RA\\X.TXT" -> host path
    void put(const std::string& dos_relative, const std::string& bytes);
    void folder(const std::string& dos_relative);
    std::string get(const std::string& dos_relative) const;   // empty when missing
    bool has(const std::string& dos_relative) const;
    // Copies a program of the DOS build into the C: folder under a name.
    void install(const std::string& built_program, const std::string& dos_relative);
    void command(const std::string& line);
    // Also mounts a second folder as D: (empty at first).
    void with_drive_d() { drive_d_ = true; }
    // The emulated display: "svga_s3" (colour, B800h) or "hercules" (mono, B000h).
    void machine(const std::string& name) { machine_ = name; }
    // Mounts a floppy image (160 KB, see nearly_full_floppy) as A:.
    void floppy(const std::string& image) { floppy_ = image; }
    // Gives the machine an XMS driver and/or an EMS driver (none at first).
    void memory_managers(bool xms, bool ems) { xms_ = xms, ems_ = ems; }
    // Runs the batch in DOSBox and waits; false when it did not reach its end.
    bool run(int timeout_seconds = 120);
    std::string log() const { return log_; }

private:
    test_support::TempDir root_;
    std::vector<std::string> lines_;
    std::string log_;
    std::string machine_ = "svga_s3";
    bool drive_d_ = false;
    bool xms_ = false, ems_ = false;
    std::string floppy_;
};

// A 160 KB FAT12 floppy image whose one file, FILL.BIN, leaves 21,504 bytes free.
std::string nearly_full_floppy();

// The host build over a folder mapped as drive C:, with a BIOS data area file.
class HostBox {
public:
    HostBox();
    std::string host(const std::string& dos_relative) const;
    void put(const std::string& dos_relative, const std::string& bytes);
    void folder(const std::string& dos_relative);
    std::string get(const std::string& dos_relative) const;
    bool has(const std::string& dos_relative) const;
    // Runs a host program with arguments, RA=C:\RA; its standard output.
    std::string run(const std::string& dos_program, const std::vector<std::string>& arguments);
    // The unread keys of the ring, then an empty ring, as TWPROBE RING does.
    std::string take_keys();

private:
    test_support::TempDir root_;
};

}  // namespace dos_test
