// twsetup: writes TAGWRITE's configuration block from command-line settings, for
// scripted set-ups and tests (TWCONFIG, the sysop's program, takes no command
// line). It goes through the same configuration unit as both programs.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_controls.h"
#include "platform/host/host_paths.h"
#include "platform/platform.h"
#include "shared/config_block.h"
#include "shared/file_manager_contract.h"

namespace {

// The extension table, in the order of the block's switches.
constexpr const auto& extensions = contract::extension_names;

void usage(std::FILE* to) {
    std::fputs(
        "Usage: twsetup [settings] TAGWRITE.EXE\n"
        "Writes the configuration block at the end of TAGWRITE.EXE: appended when it has\n"
        "none (starting from the values TWCONFIG starts with), else rewritten in place.\n"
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
        "  --ads yes|no           import .ADS companions of .LHA files\n"
        "  --sda yes|no           import .SDA companions of .SDN files\n"
        "  --show                 print the block (after any change)\n"
        "\n"
        "Texts hold at most 40 characters, in DOS form; a long Linux folder is best\n"
        "reached through a drive letter (TAGWRIGHT_DRIVE_X=/long/folder, then X:\\).\n",
        to);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "twsetup: %s\n", message.c_str());
    std::exit(2);
}

bool yes_no(const std::string& option, const std::string& value) {
    if (value == "yes" || value == "on" || value == "1") return true;
    if (value == "no" || value == "off" || value == "0") return false;
    fail(option + " takes yes or no");
}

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
    if (std::sscanf(value.c_str(), "%u,%u%c", &n, &d, &rest) != 2 || n < 1 || n > 99 || d < 1 || d > 99)
        fail(option + " takes two columns from 1 to 99, such as 1,14");
    name = static_cast<std::uint8_t>(n);
    description = static_cast<std::uint8_t>(d);
}

void switch_extensions(const std::string& option, const std::string& list, ConfigBlock& block, bool on) {
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        std::string word = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        bool known = false;
        for (std::size_t i = 0; i < extension_count; ++i)
            if (word == "ALL" || word == extensions[i] || (word.size() == 3 && i == 12 && word.rfind("SC", 0) == 0)) {
                block.extension_enabled[i] = on ? 1 : 0;
                known = true;
            }
        if (!known) fail(option + ": " + word + " is none of the 20 extensions");
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
}

std::string shown(const ConfigText& field) {
    Text text = config_text(field);
    return std::string(text.view());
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
    std::printf("extensions on     ");
    for (std::size_t i = 0; i < extension_count; ++i)
        if (block.extension_enabled[i]) std::printf(" %s", extensions[i]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::vector<std::pair<std::string, std::string>> settings;
    std::string target;
    bool show_block = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (word == "-h" || word == "--help") {
            usage(stdout);
            return 0;
        }
        if (word == "--show") {
            show_block = true;
        } else if (word.rfind("--", 0) == 0) {
            std::string value;
            std::size_t eq = word.find('=');
            if (eq != std::string::npos) {
                value = word.substr(eq + 1);
                word = word.substr(0, eq);
            } else if (i + 1 < words.size()) {
                value = words[++i];
            } else {
                fail(word + " needs a value");
            }
            settings.emplace_back(word, value);
        } else if (target.empty()) {
            target = word;
        } else {
            fail("one TAGWRITE.EXE at a time");
        }
    }
    if (target.empty()) {
        usage(stderr);
        return 2;
    }

    // The configuration unit works on TAGWRITE.EXE in the running program's folder;
    // pointing the program path at the target makes that the target's folder.
    std::string host_target = host::host_path(target);
    struct stat st;
    if (host_target.empty() || stat(host_target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(target + " is not a file");
    std::string base = host_target.substr(host_target.rfind('/') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (base != "TAGWRITE.EXE") fail("the file must be named TAGWRITE.EXE: TAGWRITE reads its block from that name");
    host_test::set_program_path(host_target);
    init_own_program_path();

    ConfigBlock block = creation_config_block();
    bool present = config_block_present();
    if (present && !read_config_block(block)) fail("cannot read the block of " + target);

    for (const auto& [option, value] : settings) {
        if (option == "--archivers") {
            Text text = dos_text(option, value);
            if (text.back() != '\\' && text.size() < ConfigText::capacity) text.push_back('\\');
            set_config_text(block.archivers_path, text);
        } else if (option == "--editor") {
            set_config_text(block.editor_name, dos_text(option, value));
        } else if (option == "--allfiles") {
            set_config_text(block.allfiles_name, dos_text(option, value));
        } else if (option == "--files-bbs") {
            block.use_files_bbs = yes_no(option, value);
        } else if (option == "--files-bbs-columns") {
            columns(option, value, block.files_bbs_nameoff, block.files_bbs_descoff);
        } else if (option == "--allfiles-columns") {
            columns(option, value, block.allfiles_nameoff, block.allfiles_descoff);
        } else if (option == "--enable") {
            switch_extensions(option, value, block, true);
        } else if (option == "--disable") {
            switch_extensions(option, value, block, false);
        } else if (option == "--ads") {
            block.retrieve_ads = yes_no(option, value);
        } else if (option == "--sda") {
            block.retrieve_sda = yes_no(option, value);
        } else {
            fail("unknown setting " + option);
        }
    }

    if (!settings.empty() || !present) {
        bool written = present ? write_config_block(block) : append_config_block(block);
        if (!written) fail("cannot write the block into " + target);
    }
    if (show_block) show(block);
    return 0;
}
