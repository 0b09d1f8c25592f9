#include "tagwrite/newer_kinds.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/new_kinds.h"
#include "shared/path_helpers.h"
#include "tagwrite/archive_import.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/merges.h"
#include "tagwrite/modern_pictures.h"
#include "tagwrite/modern_sounds.h"
#include "tagwrite/module_titles.h"
#include "tagwrite/run_state.h"
#include "tagwrite/sauce.h"

namespace {

using namespace std::string_view_literals;

enum class Kind : std::uint8_t { picture, sound, title, archive };

// One row per switch bit; the row's extensions are new_kind_names[row].
struct NewerKind {
    Kind kind;
    PictureDescriber picture;  // picture
    SoundDescriber read;       // sound: the tag; title: the title
    const char* text;          // title: lead text; archive: the archiver
    const char* signature;     // archive: these bytes at signature_at
    std::uint8_t signature_length, signature_at;
};

constexpr NewerKind picture(PictureDescriber describe) { return {Kind::picture, describe, nullptr, nullptr, nullptr, 0, 0}; }
constexpr NewerKind sound(SoundDescriber describe) { return {Kind::sound, nullptr, describe, nullptr, nullptr, 0, 0}; }
constexpr NewerKind title(SoundDescriber read, const char* lead) {
    return {Kind::title, nullptr, read, lead, nullptr, 0, 0};
}
constexpr NewerKind archive(const char* archiver, std::string_view signature, std::uint8_t at) {
    return {Kind::archive, nullptr, nullptr, archiver, signature.data(), static_cast<std::uint8_t>(signature.size()), at};
}

constexpr NewerKind newer_kinds[new_kind_count] = {
    picture(describe_png),                    // PNG
    picture(describe_jpeg),                   // JPG
    picture(describe_ilbm),                   // LBM IFF
    picture(describe_flic),                   // FLI FLC
    sound(describe_mp3),                      // MP3
    sound(describe_ogg),                      // OGG
    sound(describe_flac),                     // FLA
    sound(describe_aiff),                     // AIF
    sound(describe_au),                       // AU SND
    title(read_xm_title, "XM Music Module: "),
    title(read_s3m_title, "S3M Music Module: "),
    title(read_it_title, "IT Music Module: "),
    title(read_mtm_title, "MTM Music Module: "),
    title(read_stm_title, "STM Music Module: "),
    title(read_midi_title, "MIDI Song: "),
    title(describe_sauce, ""),                // the text-art set
    archive("7ZA.EXE", "7z\xBC\xAF\x27\x1C"sv, 0),
    archive("UNACE.EXE", "**ACE**"sv, 7),
};

// A two-letter extension matches only right behind the name's last dot: B.IT, not SONG.BIT.
// (No substr here: the DOS build has nothing to throw with.)
bool extension_matches(const Text& extension, const char* name, std::size_t length) {
    if (extension.size() != 3) return false;
    if (length == 3) return extension == std::string_view(name, 3);
    return length == 2 && extension[0] == '.' && extension[1] == name[0] && extension[2] == name[1];
}

// Whether one of the blank-separated names of a row matches.
bool row_matches(const Text& extension, const char* names) {
    for (const char* name = names; *name;) {
        std::size_t length = 0;
        while (name[length] && name[length] != ' ') ++length;
        if (extension_matches(extension, name, length)) return true;
        name += length;
        if (*name == ' ') ++name;
    }
    return false;
}

bool signature_matches(const NewerKind& entry) {
    std::uint8_t bytes[16];
    std::uint16_t count = static_cast<std::uint16_t>(entry.signature_at + entry.signature_length);
    return read_file_start(run.target_path, bytes, count) &&
           bytes_equal(bytes + entry.signature_at, std::string_view(entry.signature, entry.signature_length));
}

}  // namespace

std::uint8_t find_newer_kind(const Text& extension) {
    for (std::uint8_t row = 0; row < new_kind_count; ++row)
        if (row_matches(extension, new_kind_names[row])) return row;
    return newer_kind_none;
}

void describe_newer_kind() {
    std::uint8_t row = find_newer_kind(run.target_extension);
    if (row == newer_kind_none || !new_kind_on(run.config, row) || !file_exists(run.target_path)) return;
    const NewerKind& entry = newer_kinds[row];
    if (entry.kind == Kind::archive) {
        if (signature_matches(entry)) run_target_archiver(entry.text, "e "sv);
        return;
    }
    begin_merge();
    if (entry.kind == Kind::picture) {
        merge_picture(entry.picture);
    } else if (entry.kind == Kind::sound) {
        merge_sound(entry.read);
    } else {
        Text found = cleaned_title(entry.read(run.target_path));
        if (!found.empty()) merge_title(entry.text, found);  // an empty title changes nothing
    }
    end_merge();
}
