// The SQZ reader and SQZ.EXE adapter on archives that the real Squeeze It 1.08.3
// (tests/data/archivers/SQZ.EXE) makes under DOSBox at test time: every method,
// the description first, in the middle and last, members of 0 bytes to several
// hundred KB. Every member must come out as the file that went in.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"
#include "tools/adapters/sqz_reader.h"

namespace {

using adapters::MemberRead;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A fixed pseudo-random sequence, so that every run packs the same files.
class Sequence {
public:
    std::uint32_t next(std::uint32_t below) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % below;
    }

private:
    std::uint32_t state_ = 1993;
};

// About 370 KB of lines of words: matches near and far, several blocks.
std::string words_text(Sequence& random) {
    const char* words[] = {"the", "of", "and", "game", "level", "sysop", "modem", "door", "file", "area", "upload", "BBS"};
    std::string text;
    for (int line = 0; line < 6000; ++line) {
        for (int word = 0; word < 12; ++word) text += std::string(word ? " " : "") + words[random.next(12)];
        text += "\r\n";
    }
    return text;
}

// About 200 KB of random bytes, runs of one byte and copies of earlier bytes
// from up to the whole window back, some longer than the longest match.
std::string mixed_bytes(Sequence& random) {
    std::string bytes;
    while (bytes.size() < 200000) {
        switch (random.next(3)) {
        case 0:
            for (std::uint32_t n = random.next(2000); n > 0; --n) bytes += static_cast<char>(random.next(256));
            break;
        case 1: bytes.append(1 + random.next(1500), static_cast<char>(random.next(256))); break;
        default:
            if (bytes.size() > 1000) {
                std::size_t back = 1 + random.next(static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 32768)));
                std::size_t from = bytes.size() - back, length = 3 + random.next(700);
                for (std::size_t i = 0; i < length; ++i) bytes += bytes[from + i];
            }
        }
    }
    return bytes;
}

// Runs the batch lines in DOSBox over folder as C:; false when it did not end.
bool run_in_dosbox(const std::string& folder, const std::string& home, const std::vector<std::string>& lines) {
    std::string batch;
    for (const std::string& line : lines) batch += line + "\r\n";
    batch += "echo done > END.TXT\r\nexit\r\n";
    write_file(folder + "/RUN.BAT", batch);
    write_file(home + "/dosbox.conf", "[sdl]\nusescancodes=false\n[dosbox]\nmachine=svga_s3\nmemsize=4\n"
                                      "[cpu]\ncore=normal\ncputype=386\ncycles=max\n[mixer]\nnosound=true\n"
                                      "[speaker]\npcspeaker=false\n[sblaster]\nsbtype=none\n"
                                      "[dos]\nxms=false\nems=false\numb=false\n"
                                      "[autoexec]\nmount c \"" + folder + "\"\nc:\nRUN.BAT\n");
    test_support::run("/usr/bin/timeout", {"--kill-after=5", "300", "dosbox", "-conf", home + "/dosbox.conf", "-noconsole"},
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home});
    return std::filesystem::exists(folder + "/END.TXT");
}

std::string in_small_letters(std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
}

MemberRead read_member(const std::string& archive, const std::string& name, std::string& bytes) {
    int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << archive;
    MemberRead read = adapters::read_sqz_member(fd, name, 8u << 20, bytes);
    close(fd);
    return read;
}

struct Made {
    const char* archive;
    const char* command;  // SQZ's command line, as typed at the DOS prompt
    std::vector<std::string> members;
};

TEST(SqueezeIt, EveryMemberOfEveryMethodComesOutAsItWentIn) {
    if (test_support::run("/bin/sh", {"-c", "command -v dosbox"}).exit_code != 0)
        GTEST_SKIP() << "dosbox is missing; tools/test.sh installs it";
    TempDir root;
    std::string c = root / "C", home = root / "home";
    std::filesystem::create_directories(c + "/DOCS");
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(TAGWRIGHT_SOURCE "/tests/data/archivers/SQZ.EXE", c + "/SQZ.EXE");
    Sequence random;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"FILE_ID.DIZ", "SUPER GAME 2.0 - a game of skill for two\r\nplayers, with twelve levels of play and a\r\n"
                        "level editor. Plays with two players at\r\none keyboard or over a modem. Registered\r\n"
                        "copies have twelve more levels of play.\r\n"},
        {"DESC.SDI", "Super Game 2.0, a game of skill\r\n"},
        {"EMPTY.DAT", ""},
        {"SMALL.TXT", "tiny\n"},
        {"TEXT.TXT", words_text(random)},
        {"MIXED.BIN", mixed_bytes(random)},
        {"DOCS/FILE_ID.DIZ", "In a folder\r\n"},
    };
    for (const auto& [name, bytes] : files) write_file(c + "/" + name, bytes);

    const std::vector<std::string> all = {"FILE_ID.DIZ", "TEXT.TXT", "MIXED.BIN", "EMPTY.DAT", "SMALL.TXT", "DESC.SDI"};
    const Made made[] = {
        {"M0.SQZ", "SQZ a /m0 M0.SQZ FILE_ID.DIZ TEXT.TXT MIXED.BIN EMPTY.DAT SMALL.TXT DESC.SDI", all},
        {"M1.SQZ", "SQZ a /m1 M1.SQZ FILE_ID.DIZ TEXT.TXT MIXED.BIN EMPTY.DAT SMALL.TXT DESC.SDI", all},
        {"M2.SQZ", "SQZ a /m2 M2.SQZ FILE_ID.DIZ TEXT.TXT MIXED.BIN EMPTY.DAT SMALL.TXT DESC.SDI", all},
        {"M3.SQZ", "SQZ a /m3 M3.SQZ FILE_ID.DIZ TEXT.TXT MIXED.BIN EMPTY.DAT SMALL.TXT DESC.SDI", all},
        {"M4.SQZ", "SQZ a /m4 M4.SQZ FILE_ID.DIZ TEXT.TXT MIXED.BIN EMPTY.DAT SMALL.TXT DESC.SDI", all},
        {"MIDDLE.SQZ", "SQZ a MIDDLE.SQZ TEXT.TXT FILE_ID.DIZ MIXED.BIN", {"TEXT.TXT", "FILE_ID.DIZ", "MIXED.BIN"}},
        {"LAST.SQZ", "SQZ a /m3 LAST.SQZ MIXED.BIN DESC.SDI FILE_ID.DIZ", {"MIXED.BIN", "DESC.SDI", "FILE_ID.DIZ"}},
        {"LOWER.SQZ", "sqz a /m1 lower.sqz file_id.diz desc.sdi", {"FILE_ID.DIZ", "DESC.SDI"}},
        {"FOLDER.SQZ", "SQZ a FOLDER.SQZ DOCS\\FILE_ID.DIZ SMALL.TXT", {"SMALL.TXT"}},
    };
    std::vector<std::string> lines;
    for (const Made& m : made) lines.push_back(m.command + std::string(" > NUL"));
    ASSERT_TRUE(run_in_dosbox(c, home, lines));

    for (const Made& m : made) {
        std::string archive = c + "/" + m.archive, packed = read_file(archive);
        std::size_t previous = 0;
        for (const std::string& name : m.members) {
            // The members stand in the order given (the name is the end of its header).
            std::size_t at = packed.find(name, previous);
            EXPECT_NE(at, std::string::npos) << m.archive << " " << name;
            previous = at;
            std::string bytes;
            // Asked for in small letters, as TAGWRITE asks.
            EXPECT_EQ(read_member(archive, in_small_letters(name), bytes), MemberRead::taken) << m.archive << " " << name;
            EXPECT_EQ(bytes, read_file(c + "/" + name)) << m.archive << " " << name;
        }
        // The method that packed the large members, from their headers.
        if (m.archive[0] == 'M' && m.archive[1] != 'I') {
            int method = m.archive[1] - '0';
            for (const char* name : {"TEXT.TXT", "MIXED.BIN"})
                EXPECT_EQ(packed[packed.find(name) - 18] & 0x0F, method) << m.archive << " " << name;
        }
    }
    std::string bytes;
    EXPECT_EQ(read_member(c + "/FOLDER.SQZ", "FILE_ID.DIZ", bytes), MemberRead::absent);

    // The adapter, run as TAGWRITE runs it, leaves both descriptions, or the one there is.
    for (const Made& m : made) {
        TempDir ra;
        fixtures::Outcome outcome = fixtures::run_in(
            ra.path(), {test_support::bin_dir() + "/SQZ.EXE", "e", c + "/" + m.archive, "file_id.diz", "desc.sdi"});
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(outcome.output, "");
        std::vector<std::string> expected;
        for (const char* name : {"DESC.SDI", "FILE_ID.DIZ"})
            if (std::find(m.members.begin(), m.members.end(), name) != m.members.end()) expected.push_back(name);
        EXPECT_EQ(fixtures::names_in(ra.path()), expected) << m.archive;
        for (const std::string& name : expected) EXPECT_EQ(read_file(ra / name), read_file(c + "/" + name)) << m.archive;
    }
}

}  // namespace
