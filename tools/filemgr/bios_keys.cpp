/*
 * Empties the keyboard ring kept in a file that holds a BIOS data area. take_keys loads the area,
 * checks the ring's two pointers, collects the words from head to tail and writes the area back
 * with the ring empty, so a second call does not return the same keys. create_boot_area makes the
 * file to start from, and key_name and key_list turn key words into text for messages. Nothing is
 * remembered between calls except in the file.
 */
#include "tools/filemgr/bios_keys.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/host/bios_area.h"
#include "shared/file_manager_contract.h"

namespace filemgr {
namespace {

using namespace contract::bios;
namespace key = contract::key;

bool in_ring(unsigned offset) { return offset >= ring_first && offset <= ring_last && offset % 2 == 0; }

// Words are stored low byte first: the bytes 61h 1Eh read as 1E61h.
unsigned word_at(const std::uint8_t* area, unsigned at) { return area[at] | area[at + 1] << 8; }
void put_word(std::uint8_t* area, unsigned at, unsigned value) {
    area[at] = static_cast<std::uint8_t>(value);
    area[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool write_area(const std::string& path, const std::uint8_t* area) {
    // Over the old bytes in place when the area exists: a truncating open waits for
    // the file system to finish the previous write.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // An open for both reading and writing fails on a missing file, so this second open creates
    // it.
    if (!out.is_open()) out.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(area), area_size);
    // The flush brings a failed write to light here; left to the destructor, the failure would go
    // unnoticed.
    return static_cast<bool>(out.flush());
}

}  // namespace

bool create_boot_area(const std::string& path) {
    std::uint8_t area[area_size] = {};
    host::boot_state_bda(area);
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
    unsigned head = word_at(area, ring_head), tail = word_at(area, ring_tail);
    // The walk below ends only when head equals tail. It moves two bytes at a time inside the
    // ring, so a tail that is odd or outside would never be met.
    if (!in_ring(head) || !in_ring(tail)) {
        char text[96];
        std::snprintf(text, sizeof text, "the keyboard ring's pointers lie outside it (head %04Xh, tail %04Xh)", head, tail);
        why = text;
        return false;
    }
    while (head != tail) {
        keys.push_back(static_cast<std::uint16_t>(word_at(area, head)));
        // After the last slot the walk goes on at the first, so keys that wrap round the end still
        // come out in the order they were put in.
        head = head + 2 > ring_last ? ring_first : head + 2;
    }
    if (keys.empty()) return true;
    // Equal pointers mean an empty ring; the key words themselves stay in their slots. If the
    // write then fails, keys still holds what was read although the result is false.
    put_word(area, ring_head, tail);
    if (!write_area(path, area)) {
        why = "cannot write the BIOS data area " + path;
        return false;
    }
    return true;
}

std::string key_name(std::uint16_t word) {
    static const struct {
        std::uint16_t word;
        const char* name;
    } names[] = {{key::alt_b, "Alt-B"}, {key::down, "Down"}, {key::enter, "Enter"}, {key::capital_y, "Y"}};
    for (const auto& known : names)
        if (known.word == word) return known.name;
    for (int number = contract::first_hotkey; number <= contract::last_hotkey; ++number)
        if (contract::hotkey_keys[number] == word) return "Alt-F" + std::to_string(number);
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", word);
    return text;
}

std::string key_list(const std::vector<std::uint16_t>& keys) {
    if (keys.empty()) return "no keys";
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", " : "") + key_name(keys[i]);
    return list;
}

}  // namespace filemgr
