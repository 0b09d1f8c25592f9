// twsetup: writes TAGWRITE's configuration block from command-line settings, for
// scripted set-ups and tests (TWCONFIG, the sysop's program, takes no command
// line). It goes through the same configuration unit as both programs.

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/file_replace.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_program.h"
#include "platform/platform.h"
#include "shared/config_block.h"
#include "shared/kinds.h"
#include "tagwright_version.h"

namespace {

// A row's names as one word: LBM/IFF.
// A row's word: its extensions joined by "/", or, for a row that has none (the
// song tags, which switch a part of the sound rows), its grid label in capitals.
std::string row_word(std::uint8_t row) {
    std::string names = kinds::names[row];
    if (names.empty() && row != kinds::variants_row)
        for (char c : std::string_view(kinds::labels[row]))
            if (c != ' ' && c != ':') names += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    for (char& c : names)
        if (c == ' ') c = '/';
    return names;
}

// The rows from first up to end, each as its word, wrapped behind an indent.
void print_rows(std::FILE* to, std::uint8_t first, std::uint8_t end) {
    std::string line = "   ";
    for (std::uint8_t row = first; row < end; ++row) {
        if (line.size() + 1 + row_word(row).size() > 79) {
            std::fprintf(to, "%s\n", line.c_str());
            line = "   ";
        }
        line += " " + row_word(row);
    }
    std::fprintf(to, "%s\n", line.c_str());
}

void usage(std::FILE* to) {
    std::fputs(
        "Usage: twsetup [settings] TAGWRITE.EXE\n"
        "Writes the configuration block at the end of TAGWRITE.EXE: appended when it has\n"
        "none (starting from the values TWCONFIG starts with), else rewritten. The file\n"
        "is replaced whole in one step; two runs at once take turns.\n"
        "Settings not given keep their values.\n"
        "\n"
        "  --archivers DIR        folder of the archivers (a trailing \\ is added)\n"
        "  --editor PROGRAM       editor for .ADS/.SDA companions ('' for none)\n"
        "  --allfiles FILE        the allfiles list ('' for none)\n"
        "  --files-bbs yes|no     take descriptions from FILES.BBS\n"
        "  --files-bbs-columns N,D   name and description columns of FILES.BBS\n"
        "  --allfiles-columns N,D    name and description columns of the allfiles list\n"
        "  --enable EXT,...       switch extensions on (all: every one)\n"
        "  --disable EXT,...      switch extensions off (all: every one)\n"
        "  --enable-new KIND,...  switch newer kinds on: any extension of a row (PNG, IT,\n"
        "                         XB, ...), VARIANTS (newer BMP/GIF/WAV/MOD) or ALL\n"
        "  --disable-new KIND,... switch newer kinds off (bits of reserved_word and\n"
        "                         spare_byte)\n"
        "  --ads yes|no           import .ADS companions of .LHA files\n"
        "  --sda yes|no           import .SDA companions of .SDN files\n"
        "  --show                 print the block (after any change); alone it never writes\n"
        "  -h, --help             this text\n"
        "  --version              the version\n"
        "\n"
        "Texts hold at most 40 characters, in DOS form; a long Linux folder is best\n"
        "reached through a drive letter (TAGWRIGHT_DRIVE_X=/long/folder, then X:\\).\n"
        "TAGWRITE finds its block only when its own path has at most 128 characters.\n"
        "\n"
        "The extensions, one switch each:\n",
        to);
    print_rows(to, 0, kinds::first_bit_row);
    std::fputs("The newer kinds, one switch a row (any of its extensions names it):\n", to);
    print_rows(to, kinds::first_bit_row, kinds::first_host_row);
    if (kinds::host_row_count) {
        std::fputs("The newer kinds of Linux areas (TAGWRITE on Linux only; the DOS TAGWRITE.EXE has none):\n", to);
        print_rows(to, kinds::first_host_row, kinds::variants_row);
    }
}

// Exit code 2 means the command line was wrong; 1 means the request was sound but the file could
// not be read, locked or written. fail uses 2 unless told otherwise.
constexpr int usage_error = 2;
constexpr int not_done = 1;

// Ends the whole program, so callers carry on as if the value were good. noreturn is what lets
// yes_no finish on a call to it without returning a value.
[[noreturn]] void fail(const std::string& message, int exit_code = usage_error) {
    std::fprintf(stderr, "twsetup: %s\n", message.c_str());
    std::exit(exit_code);
}

bool yes_no(const std::string& option, const std::string& value) {
    if (value == "yes" || value == "on" || value == "1") return true;
    if (value == "no" || value == "off" || value == "0") return false;
    fail(option + " takes yes or no");
}

// The slashes are exchanged one for one, so the length tested is that of the value as given. An
// empty value passes and clears the field, which --editor and --allfiles allow; archivers_text
// refuses it.
Text dos_text(const std::string& option, const std::string& value) {
    std::string text;
    for (char c : value) text += c == '/' ? '\\' : c;
    if (text.size() > ConfigText::capacity)
        fail(option + " " + value + " is longer than 40 characters; map a drive letter to its folder (TAGWRIGHT_DRIVE_X)");
    return Text(text);
}

void columns(const std::string& option, const std::string& value, std::uint8_t& name, std::uint8_t& description) {
    unsigned n = 0, d = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "1,14" converts two items and passes, "1,14x" converts
    // three and is refused. The upper bound of 99 also makes the casts to one byte below lossless.
    if (std::sscanf(value.c_str(), "%u,%u%c", &n, &d, &rest) != 2 || n < 1 || n > 99 || d < 1 || d > 99)
        fail(option + " takes two columns from 1 to 99, such as 1,14");
    name = static_cast<std::uint8_t>(n);
    description = static_cast<std::uint8_t>(d);
}

// Calls take for each word of a comma-separated list, in capitals.
template <typename Take>
void for_each_word(const std::string& list, Take take) {
    std::size_t at = 0;
    // The comparison includes the end of the list, so an empty last word is still passed on: for
    // "ZIP," the calls are ZIP and then an empty word. An empty list gives one call with an empty
    // word.
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        std::string word = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        take(word);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
}

// The row a word names among the rows of one kind of switch (the bytes of the
// first twenty, or the bits of the newer ones): by any of its names, the longer
// spellings of a long-name area (TIFF, EPUB, DOCX) included.
std::uint8_t named_row(const std::string& word, bool in_byte) {
    std::uint8_t row = kinds::row_of_extension(word);
    for (std::uint8_t each = 0; each < kinds::count && row == kinds::no_row; ++each)
        if (*kinds::names[each] == '\0' && each != kinds::variants_row && row_word(each) == word) row = each;
    return row != kinds::no_row && kinds::switches[row].in_byte == in_byte ? row : kinds::no_row;
}

// Sets the switch of every row of that kind named in the list (ALL: every one;
// VARIANTS: the newer variants). none_of names what the list takes, for the error.
void switch_rows(const std::string& option, const std::string& list, ConfigBlock& block, bool in_byte, bool on,
                 const char* none_of) {
    // Words take effect from left to right on the same block, and the first unknown one ends the
    // program through fail.
    for_each_word(list, [&](const std::string& word) {
        std::uint8_t row = named_row(word, in_byte);
        if (word == "ALL") {
            // ALL stays within its own group: rows whose in_byte differs keep their switch, so
            // "--enable ALL" leaves the newer kinds as they were.
            for (std::uint8_t each = 0; each < kinds::count; ++each)
                if (kinds::switches[each].in_byte == in_byte) kinds::set_switch(block, each, on);
        } else if (!in_byte && word == "VARIANTS") {
            kinds::set_switch(block, kinds::variants_row, on);
        } else if (row != kinds::no_row) {
            kinds::set_switch(block, row, on);
        } else {
            fail(option + ": " + word + " is none of " + none_of);
        }
    });
}

void show_rows(const ConfigBlock& block, bool in_byte) {
    for (std::uint8_t row = 0; row < kinds::count; ++row) {
        if (kinds::switches[row].in_byte != in_byte || row == kinds::variants_row || !kinds::switched_on(block, row))
            continue;
        std::printf(" %s", row_word(row).c_str());
    }
    std::printf("\n");
}

// A damaged or hand-made block may hold any byte: control bytes and bytes
// beyond ASCII are shown escaped, never sent raw to the terminal.
std::string shown(const ConfigText& field) {
    Text text = config_text(field);
    std::string out;
    for (char c : text.view()) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            // An escape takes four characters and a null, well within the buffer: byte 0x0A comes
            // out as \x0A.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// The archivers' folder is used as a prefix, so it must end in a backslash.
Text archivers_text(const std::string& option, const std::string& value) {
    Text text = dos_text(option, value);
    if (text.empty()) fail(option + " needs a folder");
    // A backslash already there is not doubled. Without one, 39 characters still leave room for it
    // and 40 do not, though 40 characters that already end in a backslash are accepted.
    if (text.back() != '\\') {
        if (text.size() >= ConfigText::capacity)
            fail(option + " " + value + " leaves no room for the closing backslash within 40 characters; "
                 "map a drive letter to its folder (TAGWRIGHT_DRIVE_X)");
        text.push_back('\\');
    }
    return text;
}

void show(const ConfigBlock& block) {
    std::printf("archivers_path     %s\n", shown(block.archivers_path).c_str());
    std::printf("editor_name        %s\n", shown(block.editor_name).c_str());
    std::printf("allfiles_name      %s\n", shown(block.allfiles_name).c_str());
    std::printf("files_bbs columns  %u,%u\n", block.files_bbs_nameoff, block.files_bbs_descoff);
    std::printf("allfiles columns   %u,%u\n", block.allfiles_nameoff, block.allfiles_descoff);
    std::printf("use_files_bbs      %s\n", block.use_files_bbs ? "yes" : "no");
    std::printf("retrieve_ads       %s\n", block.retrieve_ads ? "yes" : "no");
    std::printf("retrieve_sda       %s\n", block.retrieve_sda ? "yes" : "no");
    // No newline here: show_rows continues this line with the names and ends it, even when no row
    // is on.
    std::printf("extensions on     ");
    show_rows(block, true);
    std::printf("newer kinds on    ");
    show_rows(block, false);
    std::printf("newer variants     %s\n", kinds::newer_variants_on(block) ? "on" : "off");
}

// One option with its value, kept as text so that main can apply the same list twice, first to a
// trial block and then to the real one.
struct Setting {
    std::string option;
    std::string value;
};

// The options in the order given, so that --enable all --disable zip means what it says.
bool read_options(int argc, char** argv, std::vector<Setting>& settings, bool& show_block) {
    // Options that carry a value return 0 and are told apart by index; the others return a letter.
    // Only h is in the short option string, so -s and -V are refused although --show and --version
    // exist.
    static const option options[] = {
        {"archivers", required_argument, nullptr, 0}, {"editor", required_argument, nullptr, 0},
        {"allfiles", required_argument, nullptr, 0},  {"files-bbs", required_argument, nullptr, 0},
        {"files-bbs-columns", required_argument, nullptr, 0},
        {"allfiles-columns", required_argument, nullptr, 0},
        {"enable", required_argument, nullptr, 0},    {"disable", required_argument, nullptr, 0},
        {"enable-new", required_argument, nullptr, 0}, {"disable-new", required_argument, nullptr, 0},
        {"ads", required_argument, nullptr, 0},       {"sda", required_argument, nullptr, 0},
        {"show", no_argument, nullptr, 's'},          {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},       {nullptr, 0, nullptr, 0},
    };
    int index = 0;
    for (int c; (c = getopt_long(argc, argv, "h", options, &index)) != -1;) {
        if (c == 'h') {
            usage(stdout);
            std::exit(0);
        }
        if (c == 'V') {
            std::printf("twsetup (Tagwright) %s\n", TAGWRIGHT_VERSION);
            std::exit(0);
        }
        if (c == 's') show_block = true;
        else if (c == 0) settings.push_back({std::string("--") + options[index].name, optarg});
        else return false;  // getopt_long has said what was wrong
    }
    return true;
}

// Runs twice for each setting, so it must change nothing but the block it is given. The chain has
// no final else: an option added to the table in read_options needs a branch here too, or it would
// be accepted and do nothing.
void apply(const Setting& setting, ConfigBlock& block) {
    const std::string& option = setting.option;
    const std::string& value = setting.value;
    if (option == "--archivers") set_config_text(block.archivers_path, archivers_text(option, value));
    else if (option == "--editor") set_config_text(block.editor_name, dos_text(option, value));
    else if (option == "--allfiles") set_config_text(block.allfiles_name, dos_text(option, value));
    else if (option == "--files-bbs") block.use_files_bbs = yes_no(option, value);
    else if (option == "--files-bbs-columns") columns(option, value, block.files_bbs_nameoff, block.files_bbs_descoff);
    else if (option == "--allfiles-columns") columns(option, value, block.allfiles_nameoff, block.allfiles_descoff);
    else if (option == "--enable") switch_rows(option, value, block, true, true, "the 20 extensions");
    else if (option == "--disable") switch_rows(option, value, block, true, false, "the 20 extensions");
    else if (option == "--enable-new") switch_rows(option, value, block, false, true, "the newer kinds");
    else if (option == "--disable-new") switch_rows(option, value, block, false, false, "the newer kinds");
    else if (option == "--ads") block.retrieve_ads = yes_no(option, value);
    else if (option == "--sda") block.retrieve_sda = yes_no(option, value);
}

// The path as TAGWRITE will see its own (drive letters mapped), checked against
// the length its programs work with: a cut path would name another file.
Text program_text(const std::string& target, const std::string& host_target) {
    // Two lengths count: the host path must fit into a Text, and its DOS form must stay within
    // own_path_limit. A mapped drive letter shortens only the second. The DOS form is returned,
    // and main uses it for each read and write of the block.
    Text dos = host::dos_view(host_target);
    if (host_target.size() > Text::capacity || dos.size() > own_path_limit)
        fail(target + ": TAGWRITE finds its block only through a path of at most " + std::to_string(own_path_limit) +
             " characters; map a drive letter to its folder (TAGWRIGHT_DRIVE_X=/that/folder, then run it as "
             "X:\\TAGWRITE.EXE)");
    return dos;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Setting> settings;
    bool show_block = false;
    if (!read_options(argc, argv, settings, show_block)) return usage_error;
    // After getopt_long, optind stands at the first operand, and exactly one must remain. Two or
    // more get a message of their own; none gets the usage text.
    if (optind != argc - 1) {
        if (optind < argc - 1) fail("one TAGWRITE.EXE at a time");
        usage(stderr);
        return usage_error;
    }
    std::string target = argv[optind];
    std::string host_target = host::host_path(target);
    if (host_target.empty() || !host::is_plain_file(host_target)) fail(target + " is not a file");
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is taken.
    std::string base = host_target.substr(host_target.rfind('/') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // The capitals are only for this comparison: a file spelled tagwrite.exe passes, and
    // host_target keeps its own spelling.
    if (base != "TAGWRITE.EXE") fail("the file must be named TAGWRITE.EXE: TAGWRITE reads its block from that name");
    Text program = program_text(target, host_target);

    // Every setting is checked before anything is written.
    ConfigBlock checked = creation_config_block();
    // This trial block is never written or shown. A bad third setting therefore ends the run
    // before the lock is taken and before the first two have reached the file.
    for (const Setting& setting : settings) apply(setting, checked);

    ConfigBlock block = creation_config_block();
    bool present = config_block_present(program);
    // Any setting means writing. Without settings, a program that has no block gets one with the
    // starting values, unless --show was given, which is an error below. Without settings and with
    // a block present, the block is only shown, whether or not --show was given.
    bool writes = !settings.empty() || (!present && !show_block);
    if (!writes) {
        if (!present) fail(target + " has no configuration block; showing writes none", not_done);
        if (!read_config_block(program, block)) fail("cannot read the block of " + target, not_done);
        show(block);
        return 0;
    }

    // The block is read and written under one lock, so a second run at the same
    // time applies its settings to this run's result instead of undoing it.
    host_files::FileLock lock(host_target);
    if (!lock.held()) fail(lock.error(), not_done);
    // Asked again now that the lock is held: another run may have added a block since the first
    // look, and going by the old answer would append a second one.
    present = config_block_present(program);
    if (present && !read_config_block(program, block)) fail("cannot read the block of " + target, not_done);
    // The settings go on top of the block just read, so fields not named keep their values; when
    // there was none, they go on top of the starting values.
    for (const Setting& setting : settings) apply(setting, block);
    bool written = present ? write_config_block(program, block) : append_config_block(program, block);
    if (!written) {
        std::string why = host::last_file_error();
        fail("cannot write the block into " + target + (why.empty() ? "" : ": " + why), not_done);
    }
    // Prints the block as it was just written from memory, without reading the file again.
    if (show_block) show(block);
    return 0;
}
