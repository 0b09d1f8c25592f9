/*
 * Checks the settings block that TAGWRITE.EXE carries at its end: an 11-byte marker, a 155-byte
 * record and a closing 0x1A, 167 bytes in total. Some tests look at the record alone, through
 * encoding and decoding; others append, read or overwrite the block in a file and compare the
 * bytes on disk. The block operations take no path: they work on the program path that
 * init_own_program_path derives from the running program's folder, so that path has to be set
 * first. ProgramFile does this for a temporary folder, and the path stays set for the process
 * until the next call.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/host/host_controls.h"
#include "shared/config_block.h"
#include "tests/support/test_support.h"

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// The length 19 (16 characters and 3 control bytes) is given because a plain literal would end at
// its zero byte.
const std::string program_bytes = std::string("MZ program image\x00\x01\x02", 19) + std::string(300, 'p');
const std::string marker = std::string("\x0ATaGwRiGhT.", 11);

// A TAGWRITE.EXE in a folder of its own that the block operations work on.
struct ProgramFile {
    TempDir dir;
    // Built from dir, so it must stay declared after it.
    std::string path = dir / "TAGWRITE.EXE";
    explicit ProgramFile(const std::string& bytes = program_bytes) {
        write_file(path, bytes);
        // The running program is named as a neighbour of the file, which makes the derived path
        // point at this TAGWRITE.EXE.
        host_test::set_program_path(dir / "TWCONFIG.EXE");
        init_own_program_path();
    }
};

ConfigBlock sample_block() {
    ConfigBlock block = creation_config_block();
    set_config_text(block.archivers_path, "C:\\UTIL\\ARCHIVE\\");
    set_config_text(block.editor_name, "C:\\UTIL\\Q.EXE");
    // Four different bytes, so that a wrong byte order shows in the record.
    block.reserved_word = 0x12345678;
    block.allfiles_descoff = 40;
    block.extension_enabled[19] = 0;
    block.spare_byte = 0x5A;
    return block;
}

// Blocks are compared through their record bytes, which also covers the bytes behind short texts.
std::string encoded(const ConfigBlock& block) {
    std::uint8_t record[config_record_size];
    encode_config_block(block, record);
    return std::string(reinterpret_cast<char*>(record), sizeof record);
}

TEST(ConfigBlock, RecordLayoutIsByteExact) {
    std::string record = encoded(sample_block());
    ASSERT_EQ(record.size(), 155u);
    // Offset 0 holds the length 16, then 16 characters. The literal is split because "\x10C" would
    // be read as one longer hex escape. Each text takes 1 + 40 bytes, so the next ones start at 41
    // and 82, and the fields after them at 123.
    EXPECT_EQ(record.substr(0, 17), "\x10" "C:\\UTIL\\ARCHIVE\\");
    EXPECT_EQ(record.substr(41, 14), "\x0D" "C:\\UTIL\\Q.EXE");
    EXPECT_EQ(record[82], 0);  // allfiles_name empty
    // The number is stored low byte first.
    EXPECT_EQ(record.substr(123, 4), "\x78\x56\x34\x12");
    EXPECT_EQ(record.substr(127, 4), std::string("\x01\x0E\x01\x28", 4));
    // The one disabled extension, index 19, lands in the last of the 20 bytes, at offset 150.
    EXPECT_EQ(record.substr(131, 20), std::string(19, '\x01') + '\x00');
    EXPECT_EQ(record.substr(151, 4), "\x01\x01\x01\x5A");
}

TEST(ConfigBlock, NewBlockHasZerosBehindShortTextsAndInTheSpareByte) {
    std::string record = encoded(creation_config_block());
    EXPECT_EQ(record.substr(0, 123), std::string(123, '\0'));
    EXPECT_EQ(record[154], 0);
    EXPECT_EQ(record.substr(127, 4), std::string("\x01\x0E\x01\x1F", 4));
}

// The whole block a first run appends, byte by byte; the other tests build blocks
// with test_support::config_block_bytes and the sizes from the header.
TEST(ConfigBlock, NewBlockIsByteExact) {
    // Spelled out by hand rather than encoded, so a mistake in the encoder cannot hide: 11 + 123 +
    // 4 + 4 + 20 + 4 + 1 = 167.
    std::string golden = marker;
    golden += std::string(123, '\0');              // three empty texts, zeros behind them
    golden += std::string(4, '\0');                // reserved_word
    golden += std::string("\x01\x0E\x01\x1F", 4);  // column offsets 1, 14, 1, 31
    golden += std::string(20, '\x01');             // every extension enabled
    golden += std::string("\x01\x01\x01\x00", 4);  // use_files_bbs, retrieve_ads, retrieve_sda, spare_byte
    golden += '\x1A';
    ASSERT_EQ(golden.size(), 167u);
    EXPECT_EQ(config_block_size, 167u);
    EXPECT_EQ(config_record_size, 155u);
    EXPECT_EQ(config_marker_size, 11u);
    EXPECT_EQ(test_support::config_block_bytes(creation_config_block()), golden);

    ProgramFile file;
    ASSERT_TRUE(append_config_block(creation_config_block()));
    EXPECT_EQ(read_file(file.path), program_bytes + golden);
}

TEST(ConfigBlock, DamagedLengthByteReadsAsFortyCharacters) {
    std::uint8_t record[config_record_size] = {};
    // A length of 200 cannot fit the 40 characters of the field. Decoding has to hold it to 40, so
    // that neither the length byte at 41 nor what follows joins the text.
    record[0] = 200;
    for (int i = 1; i <= 40; ++i) record[i] = 'A';
    record[41] = 3;  // the next field must not be read into the first
    ConfigBlock block;
    decode_config_block(record, block);
    EXPECT_EQ(config_text(block.archivers_path), std::string(40, 'A'));
    ConfigText damaged;
    // Here the bad length is set in the struct without decoding, so config_text must apply the
    // limit itself.
    damaged.length = 99;
    EXPECT_EQ(config_text(damaged).size(), 40u);
}

TEST(ConfigBlock, OwnProgramPathNamesTagwriteInTheRunningProgramsFolder) {
    TempDir dir;
    host_test::set_program_path(dir / "COPY.EXE");
    init_own_program_path();
    EXPECT_EQ(own_program_path(), test_support::dos(dir / "TAGWRITE.EXE"));
}

// A path cut at 128 characters names another file: such a path is refused whole.
// 116 characters of folder (with its closing backslash) and TAGWRITE.EXE still fit.
TEST(ConfigBlock, AnOwnPathOver128CharactersIsRefusedNeverCut) {
    struct Case {
        std::size_t folder_length;  // with the leading "/" and closing "/"
        bool fits;
    };
    // TAGWRITE.EXE has 12 characters: 116 + 12 = 128 fits, 117 + 12 = 129 does not.
    for (Case c : {Case{116, true}, Case{117, false}, Case{200, false}, Case{300, false}}) {
        std::string folder = "/" + std::string(c.folder_length - 2, 'd') + "/";
        host_test::set_program_path(folder + "TWCONFIG.EXE");
        EXPECT_EQ(init_own_program_path(), c.fits) << c.folder_length;
        // A refused path leaves an empty text, not the path accepted in the case before.
        EXPECT_EQ(own_program_path(), c.fits ? test_support::dos(folder + "TAGWRITE.EXE") : Text()) << c.folder_length;
    }
}

TEST(ConfigBlock, FileWithoutBlock) {
    ProgramFile file;
    // Filled with values that differ from a new block, so that a failed read which touched the
    // caller's block would show.
    ConfigBlock untouched = sample_block();
    EXPECT_FALSE(config_block_present());
    EXPECT_FALSE(read_config_block(untouched));
    EXPECT_EQ(encoded(untouched), encoded(sample_block()));
    // Writing replaces an existing block; with none there it fails and does not append one.
    EXPECT_FALSE(write_config_block(creation_config_block()));
    EXPECT_EQ(read_file(file.path), program_bytes);
}

TEST(ConfigBlock, AppendAddsOneBlockAndReadGivesItBack) {
    ProgramFile file;
    ASSERT_TRUE(append_config_block(sample_block()));
    std::string bytes = read_file(file.path);
    ASSERT_EQ(bytes.size(), program_bytes.size() + 167);
    EXPECT_EQ(bytes.substr(0, program_bytes.size()), program_bytes);
    EXPECT_EQ(bytes.substr(program_bytes.size(), 11), marker);
    EXPECT_EQ(bytes.substr(program_bytes.size() + 11, 155), encoded(sample_block()));
    EXPECT_EQ(bytes.back(), '\x1A');

    EXPECT_TRUE(config_block_present());
    ConfigBlock back;
    ASSERT_TRUE(read_config_block(back));
    EXPECT_EQ(encoded(back), encoded(sample_block()));

    EXPECT_FALSE(append_config_block(creation_config_block()));  // never two blocks
    EXPECT_EQ(read_file(file.path), bytes);
}

TEST(ConfigBlock, WriteReplacesOnlyTheLast167Bytes) {
    ProgramFile file;
    ASSERT_TRUE(append_config_block(creation_config_block()));
    ASSERT_TRUE(write_config_block(sample_block()));
    std::string bytes = read_file(file.path);
    EXPECT_EQ(bytes.size(), program_bytes.size() + 167);
    EXPECT_EQ(bytes.substr(0, program_bytes.size()), program_bytes);
    // The record starts 156 bytes before the end: 155 of its own and the closing 0x1A.
    EXPECT_EQ(bytes.substr(bytes.size() - 156, 155), encoded(sample_block()));
}

TEST(ConfigBlock, MarkerMustMatchExactly) {
    for (std::string wrong : {std::string("\x0ATaGwRiGhT,", 11), std::string("\x0Atagwright.", 11),
                              std::string("\x09TaGwRiGhT.", 11)}) {
        // The rest of the block is complete and in place, so the marker alone decides.
        ProgramFile file(program_bytes + wrong + encoded(sample_block()) + "\x1A");
        EXPECT_FALSE(config_block_present()) << wrong;
    }
    ProgramFile tiny("MZ");  // shorter than a block
    EXPECT_FALSE(config_block_present());
    EXPECT_TRUE(append_config_block(creation_config_block()));
    EXPECT_TRUE(config_block_present());
}

TEST(ConfigBlock, WorksOnARunningProgramAndKeepsItsModeBits) {
    ProgramFile file;
    // A real program is copied in because the test has to run it while its file is changed.
    std::filesystem::copy_file("/bin/sleep", file.path, std::filesystem::copy_options::overwrite_existing);
    chmod(file.path.c_str(), 0751);
    pid_t child = fork();
    if (child == 0) {
        execl(file.path.c_str(), "TAGWRITE.EXE", "30", static_cast<char*>(nullptr));
        // If the exec fails, the child must leave here and not run on through the test as a second
        // copy.
        _exit(127);
    }
    usleep(100000);  // let it start, so that the file is busy
    std::string before = read_file(file.path);
    // Linux refuses to open the file of a running program for writing, so a plain write in place
    // would fail here.
    EXPECT_TRUE(append_config_block(sample_block()));
    EXPECT_TRUE(write_config_block(creation_config_block()));
    EXPECT_TRUE(config_block_present());
    std::string after = read_file(file.path);
    EXPECT_EQ(after.substr(0, before.size()), before);
    // One block's length for two operations: the write replaced the appended block.
    EXPECT_EQ(after.size(), before.size() + 167);
    struct stat st;
    ASSERT_EQ(stat(file.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // Zero from WNOHANG means the child has not ended, so the file was in use during both changes.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);  // still running
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(test_support::exists(file.path + ".tw-new"));
}

}  // namespace
