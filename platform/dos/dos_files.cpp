// Files, folders and child programs through INT 21h.

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"

namespace platform {
namespace {

// A path as DOS takes it: ASCIZ of at most 127 bytes (DOS's own limit, and kept
// small because TAGWRITE's stack is 8 KB). A longer text names nothing.
struct Asciz {
    static constexpr std::size_t limit = 127;
    char bytes[limit + 1];
    explicit Asciz(const Text& text, std::size_t cut = limit) {
        std::size_t n = text.size() <= cut ? text.size() : (cut < limit ? cut : 0);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = text[i];
        bytes[n] = 0;
    }
    std::uint16_t offset() const { return dos::near_offset(bytes); }
};

const char* write_failure = "";

bool seek_to(File file, std::uint8_t method, std::uint32_t distance, std::uint32_t& position) {
    dos::Registers r;
    r.ax = static_cast<std::uint16_t>(0x4200 | method);
    r.bx = static_cast<std::uint16_t>(file);
    r.cx = static_cast<std::uint16_t>(distance >> 16);
    r.dx = static_cast<std::uint16_t>(distance);
    if (dos::int21(r)) return false;
    position = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    return true;
}

// A handle DOS opened on a character device (CON, NUL, ...) rather than a file.
bool is_device(File file) {
    dos::Registers r;
    r.ax = 0x4400;
    r.bx = static_cast<std::uint16_t>(file);
    return !dos::int21(r) && (r.dx & 0x80) != 0;
}

File open_mode(const Text& path, std::uint8_t mode) {
    Asciz name(path);
    dos::Registers r;
    r.ax = static_cast<std::uint16_t>(0x3D00 | mode);
    r.dx = name.offset();
    if (dos::int21(r) || r.ax > 0x7FFF) return no_file;
    return static_cast<File>(r.ax);
}

}  // namespace

File open_read(const Text& path) { return open_mode(path, 0x00); }

File create_file(const Text& path) {
    Asciz name(path);
    dos::Registers r;
    r.ax = 0x3C00;
    r.cx = 0;  // normal attributes
    r.dx = name.offset();
    if (dos::int21(r) || r.ax > 0x7FFF) {
        write_failure = "it cannot be created";
        return no_file;
    }
    return static_cast<File>(r.ax);
}

std::int32_t file_read(File file, void* bytes, std::uint16_t count) {
    dos::Registers r;
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(file);
    r.cx = count;
    r.dx = dos::near_offset(bytes);
    if (file == no_file || dos::int21(r)) return -1;
    return r.ax;
}

bool file_write(File file, const void* bytes, std::uint16_t count) {
    if (count == 0) return true;  // a zero count would truncate the file here
    dos::Registers r;
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(file);
    r.cx = count;
    r.dx = dos::near_offset(bytes);
    if (file != no_file && !dos::int21(r) && r.ax == count) return true;
    write_failure = "the disk is full";  // DOS writes short when there is no room
    return false;
}

bool file_seek(File file, FileOffset position) {
    std::uint32_t reached = 0;
    return file != no_file && seek_to(file, 0, position, reached) && reached == position;
}

FileOffset file_size(File file) {
    std::uint32_t here = 0, end = 0;
    if (file == no_file || !seek_to(file, 1, 0, here) || !seek_to(file, 2, 0, end)) return 0;
    seek_to(file, 0, here, here);
    return end;
}

bool file_close(File file) {
    if (file == no_file) return false;
    dos::Registers r;
    r.ax = 0x3E00;
    r.bx = static_cast<std::uint16_t>(file);
    return !dos::int21(r);
}

std::string_view file_error_reason() { return write_failure; }

bool file_attributes(const Text& path, std::uint8_t& attributes) {
    Asciz name(path);
    dos::Registers r;
    r.ax = 0x4300;
    r.dx = name.offset();
    if (path.empty() || dos::int21(r)) return false;
    attributes = static_cast<std::uint8_t>(r.cx);
    return true;
}

// DOS has no links; what is not a plain file is a folder, a volume label or a device.
bool is_regular_file(const Text& path) {
    std::uint8_t attributes = 0;
    if (!file_attributes(path, attributes) || (attributes & 0x18) != 0) return false;
    File file = open_read(path);
    if (file == no_file) return false;
    bool device = is_device(file);
    file_close(file);
    return !device;
}

bool name_exists_exactly(const Text& path) {
    std::uint8_t attributes = 0;
    return file_attributes(path, attributes);
}

bool delete_file(const Text& path) {
    Asciz name(path);
    dos::Registers r;
    r.ax = 0x4100;
    r.dx = name.offset();
    return !path.empty() && !dos::int21(r);
}

// DOS writes in place; a block of 167 bytes goes in one call.
bool rewrite_file_bytes(const Text& path, std::uint32_t position, const void* bytes, std::uint16_t count) {
    File file = open_mode(path, 0x02);
    if (file == no_file) return false;
    bool ok = !is_device(file) && position <= file_size(file) &&
              file_seek(file, position) && file_write(file, bytes, count);
    file_close(file);
    return ok;
}

Text current_directory() {
    dos::Registers r;
    r.ax = 0x1900;
    dos::int21(r);
    char drive = static_cast<char>('A' + (r.ax & 0xFF));
    char folder[65] = {};
    r.ax = 0x4700;
    r.dx = 0;  // the current drive
    r.si = dos::near_offset(folder);
    Text path;
    path.push_back(drive);
    path.append(":\\");
    if (!dos::int21(r))
        for (std::size_t i = 0; i < 64 && folder[i]; ++i) path.push_back(folder[i]);
    return path;
}

bool change_directory(const Text& path) {
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        if (letter < 'A' || letter > 'Z') return false;
        dos::Registers r;
        r.ax = 0x0E00;
        r.dx = static_cast<std::uint16_t>(letter - 'A');
        dos::int21(r);
        r.ax = 0x1900;
        dos::int21(r);
        if ((r.ax & 0xFF) != letter - 'A') return false;  // no such drive
        if (path.size() == 2) return true;                // "C:" alone: that drive's own folder
    }
    Asciz name(path);
    dos::Registers r;
    r.ax = 0x3B00;
    r.dx = name.offset();
    return !path.empty() && !dos::int21(r);
}

}  // namespace platform
