#pragma once
// One table of files to describe, run through the host build and the DOS build
// alike: what the file manager has in its buffer for pass two, and the keys and
// buffer bytes TAGWRITE must leave. Every file lies in C:\FILES (8.3 names in
// capitals, as RA's file manager shows them); TAGWRITE is bound to Alt-F3.

#include <cstdint>
#include <string>
#include <vector>

namespace dos_test {

inline std::string little_endian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A GIF header with the colour bits of 2^(bits+1) colours, and a little image data.
inline std::string gif(std::uint16_t width, std::uint16_t height, std::uint8_t colour_bits) {
    return "GIF89a" + little_endian(width, 2) + little_endian(height, 2) + static_cast<char>(0x80 | colour_bits) +
           std::string("\0\0", 2) + std::string(64, '\x11');
}

// A RIFF WAVE header: riff_size bytes after the first 8, mono 8-bit at rate.
inline std::string wav(std::uint32_t riff_size, std::uint32_t rate) {
    return "RIFF" + little_endian(riff_size, 4) + "WAVEfmt " + little_endian(16, 4) + little_endian(1, 2) +
           little_endian(1, 2) + little_endian(rate, 4) + little_endian(rate, 4) + little_endian(1, 2) +
           little_endian(8, 2) + "data" + little_endian(riff_size - 36, 4) + std::string(200, '\x80');
}

// What the file manager writes into RAMGRBUF.$00 for a file without a
// description: the name followed by blanks to 13 characters.
inline std::string placeholder(const std::string& name) { return name + std::string(13 - name.size(), ' '); }

struct DescribeCase {
    std::string file;      // name in C:\FILES
    std::string content;   // its bytes
    std::string existing;  // the buffer for pass two; empty: the placeholder
    // Keys after pass two and the buffer TAGWRITE leaves.
    std::string keys_two;
    std::string buffer;
};

constexpr char keys_one[] = "3000 1C0D 6A00";
constexpr char import_new[] = "3000 5000 5000 5000 1C0D 1559 5000 6A00";
constexpr char import_replacing[] = "3000 5000 5000 5000 1C0D 1559 1C0D 5000 6A00";
constexpr char next_file[] = "5000 6A00";

// FILES.BBS of C:\FILES: one entry with an indented second line.
inline std::string files_bbs() {
    return "LISTED.DAT   Listed in FILES.BBS\r\n             second line\r\nOTHER.DAT    Another file\r\n";
}

// What the stand-in archiver leaves as FILE_ID.DIZ.
inline std::string fake_diz() { return "Game of the year\r\nVGA, sound\r\n"; }

inline std::vector<DescribeCase> describe_cases() {
    return {
        {"PIC.GIF", gif(640, 480, 7), "", import_new, "[640x480x256]"},
        {"NICE.GIF", gif(320, 200, 3), "Nice picture", import_replacing, "[320x200x16] Nice picture"},
        {"SOUND.WAV", wav(110250, 11025), "", import_new, "[10.0sec@11025Hz]"},
        {"LISTED.DAT", "data", "", import_new, "Listed in FILES.BBS\r\nsecond line"},
        {"GAME.ZIP", "PK\x03\x04 an archive", "", import_new, "Game of the year\r\nVGA, sound"},
        {"SPACE.MOD", std::string("Space debris\0\0\0\0\0\0\0\0", 20) + std::string(1100, '\x01'), "", import_new,
         "IBM/Amiga Music Module: Space debris\r\n"},
        {"FOO.ADS", "companion text", "", import_new, "Description of FOO.LHA"},
        // An LHA archive (no LHA.EXE in the archivers folder) with its .ADS
        // companion, whose lines end in LF alone.
        {"TOOL.LHA", "xx-lh5-" + std::string(40, '\0'), "", import_new, "Tool line one\r\nTool line two"},
        {"TOOL.ADS", "Tool line one\nTool line two\n", "Kept for the companion", import_replacing,
         "Description of TOOL.LHA"},
        {"PLAIN.DAT", "nothing to tell", "", next_file, ""},
        {"KEPT.DAT", "nothing to tell", "Kept as it was", next_file, "Kept as it was"},
        // Newer kinds: a PNG's IHDR, 100 MPEG-1 layer III frames of 417 bytes at
        // 128 kbit/s (2.6 s), an XM's title.
        {"PIC.PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x02\x80\0\0\x01\xE0\x08\x02\0\0\0\0\0\0\0", 33),
         "", import_new, "[640x480x16.7m]"},
        {"SONG.MP3", [] { std::string all; for (int i = 0; i < 100; ++i) all += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, 'U'); return all; }(),
         "Great tune", import_replacing, "[2.6sec@44100Hz] Great tune"},
        {"TUNE.XM", "Extended Module: Stereo Samples     \x1A" + std::string(300, '\0'), "", import_new,
         "XM Music Module: Stereo Samples\r\n"},
    };
}

}  // namespace dos_test
