#pragma once
// Headers of the host-only kinds built byte by byte from the formats' public
// layouts: ISO base media boxes, Matroska, AVI and the chip tunes. Shared by the
// describer tests and the dispatcher tests of their rows.

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/tagwrite/describer_fixtures.h"

namespace host_kind_fixtures {

using describer_fixtures::Bytes;
using namespace std::string_literals;

inline std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

inline std::string field(const std::string& text, std::size_t length, char pad = '\0') {
    std::string f = text.substr(0, length);
    return f + std::string(length - f.size(), pad);
}

// PSID/RSID: magic, version, data offset, load, init, play, songs, start song,
// speed; then name, author and released, 32 bytes each.
inline std::string sid(const std::string& magic, unsigned version, const std::string& name, const std::string& author,
                const std::string& released) {
    std::string h = magic + be16(version) + be16(version == 1 ? 0x76 : 0x7C) + be16(0) + be16(0x1000) +
                    be16(0x1003) + be16(1) + be16(1) + std::string(4, '\0');
    h += field(name, 32) + field(author, 32) + field(released, 32);
    if (version > 1) h += std::string(6, '\0');
    return h + "\x00\x10\x4C\x03\x10"s;
}

// NESM 1A, version, songs, start, load, init, play; name, artist, copyright.
inline std::string nsf(const std::string& name, const std::string& artist, const std::string& copyright) {
    return Bytes().text("NESM\x1A").u8(1).u8(3).u8(1).u16(0x8000).u16(0x8000).u16(0x8003).text(field(name, 32))
        .text(field(artist, 32)).text(field(copyright, 32)).zeros(16).bytes;
}

// The ID666 tag: song, game, dumper, comment; then the date, length and fade
// (text: 11 + 3 + 5 bytes of digits; binary: 4 + 7 unused + 3 + 4 bytes of
// numbers) and the artist.
inline std::string spc(bool text_form, const std::string& song, const std::string& game, const std::string& artist,
                 unsigned seconds = 180, std::uint32_t fade = 10000) {
    Bytes b;
    b.text("SNES-SPC700 Sound File Data v0.30").u8(26).u8(26).u8(26).u8(30).fill_to(0x2E);
    b.text(field(song, 32)).text(field(game, 32)).text(field("dumper", 16)).text(field("comment", 32));
    if (text_form) {
        b.text("06/15/1996").u8(0).text(std::to_string(seconds).substr(0, 3)).fill_to(0xAC).text("10000");
    } else {
        b.u32(0x19960615).zeros(7).u24(seconds).u32(fade);
    }
    b.text(field(artist, 32)).fill_to(0x10200);
    return b.bytes;
}

inline std::string utf16(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) b.u16(c);
    return b.u16(0).bytes;
}

// VGM header with the GD3 offset (relative to 0x14), sound data, then the tag:
// track, game, system, author (English and Japanese each), date, ripper, notes.
inline std::string vgm(const std::u16string& track, const std::u16string& game, const std::u16string& author) {
    std::string strings = utf16(track) + utf16(u"トラック") + utf16(game) + utf16(u"") + utf16(u"Sega Mega Drive") +
                          utf16(u"") + utf16(author) + utf16(u"") + utf16(u"1991") + utf16(u"ripper") +
                          utf16(u"notes");
    Bytes b;
    b.text("Vgm ").u32(0).u32(0x171).zeros(8).u32(0x100 - 0x14).fill_to(0x40).fill_to(0x100, '\x66');
    b.text("Gd3 ").u32(0x100).u32(static_cast<std::uint32_t>(strings.size())).text(strings);
    b.bytes.replace(4, 4, Bytes().u32(static_cast<std::uint32_t>(b.bytes.size() - 4)).bytes);
    return b.bytes;
}

// ISO base media boxes, big-endian.
struct Boxes {
    std::string bytes;
    static std::string u32(std::uint32_t v) {
        return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    }
    static std::string box(const std::string& type, const std::string& content) {
        return u32(static_cast<std::uint32_t>(8 + content.size())) + type + content;
    }
    static std::string mvhd(std::uint32_t scale, std::uint64_t duration, bool wide) {
        std::string c = wide ? "\x01\0\0\0"s + std::string(16, '\0') + u32(scale) + u32(duration >> 32) +
                                   u32(static_cast<std::uint32_t>(duration))
                             : std::string(12, '\0') + u32(scale) + u32(static_cast<std::uint32_t>(duration));
        return box("mvhd", c + std::string(80, '\0'));
    }
    static std::string video_trak(unsigned w, unsigned h) {
        std::string entry = u32(86) + "avc1" + std::string(6, '\0') + "\0\x01"s + std::string(16, '\0') +
                            std::string{static_cast<char>(w >> 8), static_cast<char>(w)} +
                            std::string{static_cast<char>(h >> 8), static_cast<char>(h)} + std::string(50, '\0');
        return trak("vide", entry);
    }
    // A sound entry: its rate as 16.16 behind version, vendor, channels, sample
    // size, compression and packet size.
    static std::string sound_trak(unsigned rate) {
        std::string entry = u32(36) + "mp4a" + std::string(6, '\0') + "\0\x01"s + std::string(16, '\0') +
                            std::string{static_cast<char>(rate >> 8), static_cast<char>(rate), '\0', '\0'};
        return trak("soun", entry);
    }
    static std::string trak(const char* handler, const std::string& entry) {
        std::string stsd = box("stsd", std::string(4, '\0') + u32(1) + entry);
        std::string hdlr = box("hdlr", std::string(8, '\0') + handler + std::string(13, '\0'));
        return box("trak", box("tkhd", std::string(84, '\0')) +
                               box("mdia", hdlr + box("minf", box("stbl", stsd))));
    }
};

// A Matroska file: EBML header, Segment of unknown size, Segment Info, Tracks.
inline std::string ebml(unsigned id, const std::string& content) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) || shift == 0) out.push_back(static_cast<char>(id >> shift));
    std::uint64_t size = content.size();
    out += "\x01"s;  // an 8-byte size
    for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<char>(size >> shift));
    return out + content;
}

inline std::string ebml_uint(unsigned id, std::uint64_t v) {
    std::string c;
    for (int shift = 56; shift >= 0; shift -= 8) c.push_back(static_cast<char>(v >> shift));
    return ebml(id, c);
}

inline std::string ebml_double(unsigned id, double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    return ebml_uint(id, bits);
}

inline std::string matroska(const std::string& info, unsigned w, unsigned h, const std::string& tail = "") {
    std::string header = ebml(0x1A45DFA3, ebml(0x4282, "webm"));
    std::string tracks = ebml(0x1654AE6B, ebml(0xAE, ebml_uint(0x83, 2)) +
                                              ebml(0xAE, ebml_uint(0x83, 1) + ebml(0xE0, ebml_uint(0xB0, w) +
                                                                                         ebml_uint(0xBA, h))));
    return header + "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s + ebml(0x1549A966, info) + tracks + tail;
}

// RIFF AVI, LIST hdrl with the main header and (with total_frames) an OpenDML list.
inline std::string avi_header(std::uint32_t frames, std::uint32_t frame_time, unsigned w, unsigned h,
                       std::uint32_t total_frames = 0) {
    std::string odml = total_frames ? Bytes().text("LIST").u32(4 + 8 + 248).text("odmldmlh").u32(248).u32(total_frames)
                                          .zeros(244).bytes
                                    : "";
    return Bytes().text("RIFF").u32(0xFFFFFFF0u).text("AVI LIST").u32(static_cast<std::uint32_t>(4 + 64 + odml.size()))
        .text("hdrlavih").u32(56).u32(frame_time).zeros(12).u32(frames).zeros(12).u32(w).u32(h).zeros(16).text(odml)
        .bytes;
}

}  // namespace host_kind_fixtures
