#include "tools/filemgr/bios_keys.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/host/host_controls.h"

namespace filemgr {
namespace {

constexpr std::size_t area_size = 256;
constexpr unsigned head_at = 0x1A, tail_at = 0x1C, ring_first = 0x1E, ring_last = 0x3C;

bool in_ring(unsigned offset) { return offset >= ring_first && offset <= ring_last && offset % 2 == 0; }

bool write_area(const std::string& path, const std::uint8_t* area) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(area), area_size);
    return static_cast<bool>(out.flush());
}

}  // namespace

bool create_boot_area(const std::string& path) {
    std::uint8_t area[area_size];
    host_test::boot_state_bda(area);
    return write_area(path, area);
}

bool take_keys(const std::string& path, std::vector<std::uint16_t>& keys, std::string& why) {
    keys.clear();
    std::uint8_t area[area_size] = {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        why = "cannot read the BIOS data area " + path;
        return false;
    }
    if (bytes.size() < area_size) {
        why = "the BIOS data area " + path + " is shorter than 256 bytes";
        return false;
    }
    for (std::size_t i = 0; i < area_size; ++i) area[i] = static_cast<std::uint8_t>(bytes[i]);
    unsigned head = area[head_at] | area[head_at + 1] << 8;
    unsigned tail = area[tail_at] | area[tail_at + 1] << 8;
    if (!in_ring(head) || !in_ring(tail)) {
        char text[96];
        std::snprintf(text, sizeof text, "the keyboard ring's pointers lie outside it (head %04Xh, tail %04Xh)", head, tail);
        why = text;
        return false;
    }
    while (head != tail) {
        keys.push_back(static_cast<std::uint16_t>(area[head] | area[head + 1] << 8));
        head = head + 2 > ring_last ? ring_first : head + 2;
    }
    if (keys.empty()) return true;
    area[head_at] = area[tail_at];
    area[head_at + 1] = area[tail_at + 1];
    if (!write_area(path, area)) {
        why = "cannot write the BIOS data area " + path;
        return false;
    }
    return true;
}

std::string key_name(std::uint16_t key) {
    switch (key) {
        case key_alt_b: return "Alt-B";
        case key_down: return "Down";
        case key_enter: return "Enter";
        case key_y: return "Y";
        default: break;
    }
    if ((key & 0xFF) == 0 && key >= key_alt_f1 && key <= hotkey_key(5)) return "Alt-F" + std::to_string((key >> 8) - 0x67);
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", key);
    return text;
}

std::string key_list(const std::vector<std::uint16_t>& keys) {
    if (keys.empty()) return "no keys";
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", " : "") + key_name(keys[i]);
    return list;
}

}  // namespace filemgr
