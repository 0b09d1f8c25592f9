/*
 * Provides two machines over a temporary folder: one runs a batch of DOS commands in DOSBox, the
 * other starts host programs one at a time with that folder mapped as drive C:. DOS paths are
 * turned into host paths below the folder C before files are written, read or looked for. DosBox
 * gathers command lines and options until run writes them out as a batch and a configuration, so
 * files may be put in place before or after the commands that use them; results are then read from
 * the folder. HostBox passes keys from run to take_keys through a BIOS data area file. Free
 * functions decode screen dumps and key words and build a floppy image.
 */
#include "tests/dos/dos_machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace dos_test {
namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// "RA\\X.TXT" as a host path below root.
std::string below(const std::string& root, const std::string& dos_relative) {
    std::string path = root;
    path += '/';
    for (char c : dos_relative) path += c == '\\' ? '/' : c;
    return path;
}

void put_below(const std::string& root, const std::string& dos_relative, const std::string& bytes) {
    std::string path = below(root, dos_relative);
    fs::create_directories(fs::path(path).parent_path());
    test_support::write_file(path, bytes);
}

// A missing file and an empty one both give an empty string; callers that must tell them apart ask
// has as well.
std::string get_below(const std::string& root, const std::string& dos_relative) {
    std::string path = below(root, dos_relative);
    return fs::exists(path) ? test_support::read_file(path) : std::string();
}

// The mask lets key_list pass a shifted word whole: 0x1C0D >> 8 is 0x1C, of which only C is used.
char hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

std::string dos_bin_dir() { return from_environment("TAGWRIGHT_DOS_BUILD", "build-dos") + "/bin"; }
std::string dos_test_bin_dir() { return from_environment("TAGWRIGHT_DOS_BUILD", "build-dos") + "/test-bin"; }

std::string key_list(const std::vector<std::uint16_t>& keys) {
    std::string out;
    for (std::uint16_t key : keys) {
        if (!out.empty()) out += ' ';
        for (int shift = 12; shift >= 0; shift -= 4) out += hex_digit(key >> shift);
    }
    return out;
}

// Each cell is a character byte followed by its attribute byte. Positions past the end of a short
// or missing dump become blanks, so callers can rely on 25 rows of 80 characters.
std::vector<std::string> screen_rows(const std::string& dump) {
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < 25; ++row) {
        std::string text;
        for (std::size_t col = 0; col < 80; ++col) {
            std::size_t at = (row * 80 + col) * 2;
            text += at < dump.size() ? dump[at] : ' ';
        }
        rows.push_back(text);
    }
    return rows;
}

// Column 1 of row 2 lies at (80 + 0) * 2 + 1 = 161. A cell beyond the dump gives 0.
std::uint8_t screen_attribute(const std::string& dump, int x, int y) {
    std::size_t at = static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2 + 1);
    return at < dump.size() ? static_cast<std::uint8_t>(dump[at]) : 0;
}

// Rows are searched one by one, so text that wraps onto the next row is not found.
bool screen_shows(const std::string& dump, const std::string& text) {
    for (const std::string& row : screen_rows(dump))
        if (row.find(text) != std::string::npos) return true;
    return false;
}

DosBox::DosBox() { fs::create_directories(root_ / "C"); }

std::string DosBox::host(const std::string& dos_relative) const { return below(root_ / "C", dos_relative); }
void DosBox::put(const std::string& dos_relative, const std::string& bytes) { put_below(root_ / "C", dos_relative, bytes); }
void DosBox::folder(const std::string& dos_relative) { fs::create_directories(host(dos_relative)); }
std::string DosBox::get(const std::string& dos_relative) const { return get_below(root_ / "C", dos_relative); }
bool DosBox::has(const std::string& dos_relative) const { return fs::exists(host(dos_relative)); }

void DosBox::install(const std::string& built_program, const std::string& dos_relative) {
    put(dos_relative, test_support::read_file(built_program));
}

void DosBox::command(const std::string& line) { lines_.push_back(line); }

// Every box needs TWPROBE.EXE installed in C:\TW, because the closing command uses it to write
// END.TXT. A batch that hangs earlier is ended by the timeout and leaves no mark.
bool DosBox::run(int timeout_seconds) {
    if (drive_d_) fs::create_directories(root_ / "D/SUB");
    // The batch ends by leaving a mark and closing DOSBox.
    std::string batch;
    for (const std::string& line : lines_) batch += line + "\r\n";
    batch += "C:\\TW\\TWPROBE.EXE MEMORY C:\\END.TXT\r\nexit\r\n";
    put("RUN.BAT", batch);
    // As small a machine as serves: no sound, no EMS/XMS unless asked for, a 386
    // at full speed.
    std::string conf =
        "[sdl]\nusescancodes=false\n"
        "[dosbox]\nmachine=" + machine_ + "\nmemsize=4\n"
        "[cpu]\ncore=normal\ncputype=386\ncycles=max\n"
        "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
        "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
        "[dos]\nxms=" + (xms_ ? "true" : "false") + "\nems=" + (ems_ ? "true" : "false") + "\numb=false\n"
        "[autoexec]\nmount c \"" + root_ / "C" + "\"\n" +
        (drive_d_ ? "mount d \"" + root_ / "D" + "\"\n" : std::string()) +
        (floppy_.empty() ? std::string() : "imgmount a \"" + root_ / "A.IMG" + "\" -t floppy\n") + "c:\nRUN.BAT\n";
    // The image must be on disk before DOSBox starts, since the autoexec section mounts it.
    if (!floppy_.empty()) test_support::write_file(root_ / "A.IMG", floppy_);
    test_support::write_file(root_ / "dosbox.conf", conf);
    std::string dosbox = from_environment("TAGWRIGHT_DOSBOX", "/usr/bin/dosbox");
    // timeout ends DOSBox after the given seconds and kills it five seconds later if it is still
    // there. The dummy drivers let it run without a display or sound device.
    test_support::RunResult result = test_support::run(
        "/usr/bin/timeout", {"--kill-after=5", std::to_string(timeout_seconds), dosbox, "-conf", root_ / "dosbox.conf", "-noconsole"},
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + root_.path()});
    log_ = result.output;
    // Success is judged by the mark alone; the exit status is not consulted.
    return has("END.TXT");
}

// The files start at sector 1 + 2 + 4 = 7, which leaves 320 - 7 = 313 clusters. FILL.BIN takes
// 271, so 42 * 512 = 21,504 bytes stay free; changing used_clusters changes that figure.
std::string nearly_full_floppy() {
    // One side, 40 tracks of 8 sectors: boot sector, two 1-sector FATs, 4 sectors
    // of root folder (64 entries), then 313 clusters of one sector.
    constexpr std::size_t sector = 512, sectors = 320, used_clusters = 271;
    std::string image(sectors * sector, '\0');
    auto put = [&image](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // Exactly 11 bytes replace 11, so the image keeps its length and the offsets below stay right.
    image.replace(0, 11, "\xEB\x3C\x90TAGWRITE");
    put(11, sector, 2);   // bytes a sector
    put(13, 1, 1);        // sectors a cluster
    put(14, 1, 2);        // reserved sectors
    put(16, 2, 1);        // FATs
    put(17, 64, 2);       // root entries
    put(19, sectors, 2);  // sectors
    put(21, 0xFE, 1);     // media: 160 KB
    put(22, 1, 2);        // sectors a FAT
    put(24, 8, 2);        // sectors a track
    put(26, 1, 2);        // heads
    // Stored low byte first, this gives the boot signature 55 AA.
    put(510, 0xAA55, 2);
    // FILL.BIN takes clusters 2 .. used_clusters+1 in one chain.
    auto fat_entry = [&](std::size_t fat_at, std::size_t n, std::uint16_t value) {
        // Two 12-bit entries share three bytes, so each branch keeps the neighbour's half of the
        // middle byte. Entry 2 = 3 and entry 3 = 4 give the bytes 03 40 00 from offset 3.
        std::size_t at = fat_at + n * 3 / 2;
        if (n % 2 == 0) {
            image[at] = static_cast<char>(value & 0xFF);
            image[at + 1] = static_cast<char>((image[at + 1] & 0xF0) | (value >> 8));
        } else {
            image[at] = static_cast<char>((image[at] & 0x0F) | ((value & 0x0F) << 4));
            image[at + 1] = static_cast<char>(value >> 4);
        }
    };
    // Both FAT copies must hold the same chain. Entries 0 and 1 are reserved, the first repeating
    // the media byte FE, so file data starts at cluster 2.
    for (std::size_t fat_at : {sector, 2 * sector}) {
        fat_entry(fat_at, 0, 0xFFE);
        fat_entry(fat_at, 1, 0xFFF);
        // Each cluster points to the next: 2 to 3, and so on to 271 to 272, where 0xFFF ends the
        // chain.
        for (std::size_t c = 2; c < used_clusters + 2; ++c)
            fat_entry(fat_at, c, static_cast<std::uint16_t>(c + 1 < used_clusters + 2 ? c + 1 : 0xFFF));
    }
    std::size_t entry = 3 * sector;
    // A folder entry holds the name padded to 8 characters and the extension to 3, without the
    // dot.
    image.replace(entry, 11, "FILL    BIN");
    put(entry + 11, 0x20, 1);
    put(entry + 26, 2, 2);
    // The size, 271 * 512 = 138,752 bytes, must agree with the length of the chain.
    put(entry + 28, used_clusters * sector, 4);
    return image;
}

HostBox::HostBox() { fs::create_directories(root_ / "C"); }

std::string HostBox::host(const std::string& dos_relative) const { return below(root_ / "C", dos_relative); }
void HostBox::put(const std::string& dos_relative, const std::string& bytes) { put_below(root_ / "C", dos_relative, bytes); }
void HostBox::folder(const std::string& dos_relative) { fs::create_directories(host(dos_relative)); }
std::string HostBox::get(const std::string& dos_relative) const { return get_below(root_ / "C", dos_relative); }
bool HostBox::has(const std::string& dos_relative) const { return fs::exists(host(dos_relative)); }

// The program is started by its host path, so it must be executable there, while its arguments
// stay DOS paths.
std::string HostBox::run(const std::string& dos_program, const std::vector<std::string>& arguments) {
    test_support::RunResult result = test_support::run(
        host(dos_program), arguments,
        {"RA=C:\\RA", "TAGWRIGHT_DRIVE_C=" + (root_ / "C"), "TAGWRIGHT_BDA=" + (root_ / "bda.bin")});
    return result.output;
}

// The words at 1Ah and 1Ch are the ring's head and tail, those at 80h and 82h its bounds. A
// missing or short file counts as no keys and is left alone.
std::string HostBox::take_keys() {
    std::string bda = fs::exists(root_ / "bda.bin") ? test_support::read_file(root_ / "bda.bin") : std::string();
    if (bda.size() < 256) return "";
    auto word = [&](std::size_t at) {
        // The casts to unsigned keep a byte of 80h or more from spreading its sign into the other
        // half.
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bda[at]) | static_cast<std::uint8_t>(bda[at + 1]) << 8);
    };
    std::vector<std::uint16_t> keys;
    std::uint16_t at = word(0x1A), end = word(0x1C), first = word(0x80), last = word(0x82);
    // Equal head and tail mean an empty ring. The guard stops a damaged ring from looping for
    // ever, and the limit on at keeps both bytes of a word inside the 256 checked above.
    for (int guard = 0; at != end && guard < 32 && at < 0xFF; ++guard) {
        keys.push_back(word(at));
        at = static_cast<std::uint16_t>(at + 2);
        // With bounds 1Eh and 3Eh, head 3Ch and tail 20h, this reads the word at 3Ch, wraps to
        // 1Eh, reads that and stops.
        if (at >= last) at = first;
    }
    // Moving the head up to the tail empties the ring, so the next call returns only keys added
    // since.
    bda[0x1A] = static_cast<char>(end & 0xFF);
    bda[0x1B] = static_cast<char>(end >> 8);
    test_support::write_file(root_ / "bda.bin", bda);
    return key_list(keys);
}

}  // namespace dos_test
