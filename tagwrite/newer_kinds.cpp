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

struct NewerKind {
    const char* extension;  // two or three capitals
    std::uint8_t row;       // its switch: bit row of reserved_word
    Kind kind;
    PictureDescriber picture;  // picture
    SoundDescriber read;       // sound: the tag; title: the title
    const char* text;          // title: lead text; archive: the archiver
    std::string_view signature;  // archive: bytes at signature_at
    std::uint8_t signature_at;
};

constexpr NewerKind picture(const char* extension, std::uint8_t row, PictureDescriber describe) {
    return {extension, row, Kind::picture, describe, nullptr, nullptr, {}, 0};
}
constexpr NewerKind sound(const char* extension, std::uint8_t row, SoundDescriber describe) {
    return {extension, row, Kind::sound, nullptr, describe, nullptr, {}, 0};
}
constexpr NewerKind title(const char* extension, std::uint8_t row, SoundDescriber read, const char* lead) {
    return {extension, row, Kind::title, nullptr, read, lead, {}, 0};
}
constexpr NewerKind archive(const char* extension, std::uint8_t row, const char* archiver, std::string_view signature,
                            std::uint8_t at) {
    return {extension, row, Kind::archive, nullptr, nullptr, archiver, signature, at};
}

constexpr std::uint8_t sauce_row = 15;

// Rows follow the switch bits of reserved_word; extensions sharing a row share a bit.
constexpr NewerKind newer_kinds[] = {
    picture("PNG", 0, describe_png),
    picture("JPG", 1, describe_jpeg),
    picture("LBM", 2, describe_ilbm),
    picture("IFF", 2, describe_ilbm),
    picture("FLI", 3, describe_flic),
    picture("FLC", 3, describe_flic),
    sound("MP3", 4, describe_mp3),
    sound("OGG", 5, describe_ogg),
    sound("FLA", 6, describe_flac),
    sound("AIF", 7, describe_aiff),
    sound("AU", 8, describe_au),
    sound("SND", 8, describe_au),
    title("XM", 9, read_xm_title, "XM Music Module: "),
    title("S3M", 10, read_s3m_title, "S3M Music Module: "),
    title("IT", 11, read_it_title, "IT Music Module: "),
    title("MTM", 12, read_mtm_title, "MTM Music Module: "),
    title("STM", 13, read_stm_title, "STM Music Module: "),
    title("MID", 14, read_midi_title, "MIDI Song: "),
    title("ANS", sauce_row, describe_sauce, ""),
    title("ASC", sauce_row, describe_sauce, ""),
    title("ICE", sauce_row, describe_sauce, ""),
    title("AVT", sauce_row, describe_sauce, ""),
    title("PCB", sauce_row, describe_sauce, ""),
    title("XB", sauce_row, describe_sauce, ""),
    title("ADF", sauce_row, describe_sauce, ""),
    title("IDF", sauce_row, describe_sauce, ""),
    title("TND", sauce_row, describe_sauce, ""),
    title("RIP", sauce_row, describe_sauce, ""),
    title("NFO", sauce_row, describe_sauce, ""),
    archive("7Z", 16, "7ZA.EXE", "7z\xBC\xAF\x27\x1C"sv, 0),
    archive("ACE", 17, "UNACE.EXE", "**ACE**"sv, 7),
};
constexpr std::uint8_t newer_kind_rows = sizeof newer_kinds / sizeof newer_kinds[0];
static_assert(newer_kinds[newer_kind_rows - 1].row + 1 == new_kind_count, "one switch bit per row of kinds");

// A two-letter extension matches only right behind the name's last dot: B.IT, not SONG.BIT.
bool extension_matches(const Text& extension, const char* entry) {
    std::string_view name(entry);
    if (name.size() == 3) return extension == name;
    return extension.size() == 3 && extension[0] == '.' && extension.view().substr(1) == name;
}

bool signature_matches(const NewerKind& entry) {
    std::uint8_t bytes[16];
    std::uint16_t count = static_cast<std::uint16_t>(entry.signature_at + entry.signature.size());
    return read_file_start(run.target_path, bytes, count) && bytes_equal(bytes + entry.signature_at, entry.signature);
}

}  // namespace

std::uint8_t find_newer_kind(const Text& extension) {
    for (std::uint8_t i = 0; i < newer_kind_rows; ++i)
        if (extension_matches(extension, newer_kinds[i].extension)) return i;
    return newer_kind_none;
}

void describe_newer_kind() {
    std::uint8_t index = find_newer_kind(run.target_extension);
    if (index == newer_kind_none) return;
    const NewerKind& entry = newer_kinds[index];
    if (!new_kind_on(run.config, entry.row) || !file_exists(run.target_path)) return;
    if (entry.kind == Kind::archive) {
        if (signature_matches(entry)) run_archiver(entry.text, Text("e "sv) + run.target_path);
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
