#include "tagwrite/dispatcher.h"

#include "platform/platform.h"
#include "shared/file_manager_contract.h"
#include "shared/path_helpers.h"
#include "tagwrite/archive_import.h"
#include "tagwrite/image_describers.h"
#include "tagwrite/listing_lookup.h"
#include "tagwrite/merges.h"
#include "tagwrite/newer_kinds.h"
#include "shared/new_kinds.h"
#include "tagwrite/run_state.h"
#include "tagwrite/sound_describers.h"
#include "tagwrite/text_reader.h"
#include "tagwrite/text_writer.h"

namespace {

enum class Action : std::uint8_t {
    none,       // the signature step is all
    archiver,   // run the entry's archiver
    companion,  // import the companion when there is one and its switch is on, else the archiver
    picture,    // merge the picture tag
    sound,      // merge the sound tag
    module,     // merge the module title
};

struct Archiver {
    const char* program = nullptr;
    const char* arguments = nullptr;  // put in front of the target's path
};

struct ExtensionEntry {
    const char* extension;
    Action action;
    Archiver archiver;                      // archiver, companion
    PictureDescriber picture;               // picture
    SoundDescriber sound;                   // sound
    const char* companion_extension;        // companion
    std::uint8_t ConfigBlock::*companion_switch;
    bool companion_lf_only;                 // the companion's lines end in LF alone
    bool arj_signature_uses_arj;            // an ARJ signature calls for ARJ.EXE instead
};

constexpr ExtensionEntry signature_only(const char* extension) {
    return {extension, Action::none, {}, nullptr, nullptr, nullptr, nullptr, false, false};
}
constexpr ExtensionEntry archive(const char* extension, Archiver archiver) {
    return {extension, Action::archiver, archiver, nullptr, nullptr, nullptr, nullptr, false, false};
}
constexpr ExtensionEntry with_companion(const char* extension, const char* companion, std::uint8_t ConfigBlock::*on,
                                        bool lf_only, Archiver archiver, bool arj_signature_uses_arj) {
    return {extension, Action::companion, archiver, nullptr, nullptr, companion, on, lf_only, arj_signature_uses_arj};
}
constexpr ExtensionEntry picture(const char* extension, PictureDescriber describe) {
    return {extension, Action::picture, {}, describe, nullptr, nullptr, nullptr, false, false};
}
constexpr ExtensionEntry sound(const char* extension, SoundDescriber describe) {
    return {extension, Action::sound, {}, nullptr, describe, nullptr, nullptr, false, false};
}
constexpr ExtensionEntry module(const char* extension) {
    return {extension, Action::module, {}, nullptr, nullptr, nullptr, nullptr, false, false};
}

// One row per extension, in the order of the configuration's switches: the
// gate and the action of each extension come from here alone.
constexpr ExtensionEntry extension_table[no_extension_index] = {
    archive("ARC", {"PKUNPAK.EXE", ""}),
    signature_only("ARJ"),
    picture("BMP", describe_bmp),
    archive("DWC", {"DWC.EXE", "e "}),
    picture("GIF", describe_gif),
    archive("HYP", {"HYPER.EXE", "-x "}),
    with_companion("LHA", "ADS", &ConfigBlock::retrieve_ads, true, {"LHA.EXE", "e "}, false),
    signature_only("LZH"),
    module("MOD"),
    archive("PAK", {"PAK.EXE", "e "}),
    picture("PCX", describe_pcx),
    archive("RAR", {"RAR.EXE", "x -c- "}),
    picture("SCx", describe_colorix),  // small x: matched by find_extension_index, never by itself
    with_companion("SDN", "SDA", &ConfigBlock::retrieve_sda, false, {"PAK.EXE", "e "}, true),
    archive("SQZ", {"SQZ.EXE", "e "}),
    picture("TGA", describe_tga),
    sound("VOC", describe_voc),
    sound("WAV", describe_wav),
    signature_only("ZIP"),
    archive("ZOO", {"ZOO.EXE", "e "}),
};

constexpr ExtensionIndex colorix_index = 12;

// The rows follow the extension names every program shares.
constexpr bool rows_follow_shared_names() {
    for (std::size_t row = 0; row < contract::extension_count; ++row)
        for (std::size_t i = 0; i < 4; ++i) {
            if (extension_table[row].extension[i] != contract::extension_names[row][i]) return false;
            if (extension_table[row].extension[i] == '\0') break;
        }
    return true;
}
static_assert(rows_follow_shared_names());

// The archiver each recognised signature calls for, by signature code.
constexpr Archiver signature_archivers[] = {
    {"ARJ.EXE", "e "},  // ARJ
    {"PKUNZIP.EXE", ""},  // ZIP
    {"LHA.EXE", "e "},  // LHA
};
constexpr Archiver arj_archiver = signature_archivers[0];

constexpr std::uint8_t carriage_return = 13, line_feed = 10, end_of_file = 26;
constexpr char crlf[] = "\r\n";
constexpr char module_lead[] = "IBM/Amiga Music Module: ";
constexpr char staging_name[] = "TAGWRITE.$$$";

void run_entry_archiver(const Archiver& archiver) {
    run_target_archiver(archiver.program, archiver.arguments);
}

// ---- Writing the buffer -------------------------------------------------------

// The lines after the first line of an existing description, which a merge keeps
// behind its merged line. They are set aside before any archiver can overwrite
// the buffer, in a file in RA's folder: they can be any length.
struct KeptLines {
    bool present = false;  // there are bytes after the first line's end
    bool lost = false;     // they could not be set aside, so no merge may rewrite the buffer
};
KeptLines kept;

Text staging_path() { return run.ra_dir + staging_name; }

// Copies the buffer's bytes after its first line end (CR, and an LF just after it)
// up to the end or a Ctrl-Z, as the pass protocol read that first line.
void set_kept_lines_aside() {
    kept = KeptLines();
    TextReader& reader = shared_text_reader();
    if (!open_text_reader(reader, description_buffer_path())) return;
    std::uint8_t byte = 0;
    bool more = read_byte(reader, byte);
    while (more && byte != carriage_return && byte != end_of_file) more = read_byte(reader, byte);
    if (more && byte == carriage_return) {
        more = read_byte(reader, byte);
        if (more && byte == line_feed) more = read_byte(reader, byte);
        if (more && byte != end_of_file) {
            kept.present = true;
            TextWriter& writer = shared_text_writer();
            create_text_writer(writer, staging_path());
            do write_byte(writer, byte);
            while (read_byte(reader, byte) && byte != end_of_file);
            kept.lost = !close_text_writer(writer);
        }
    }
    close_text_reader(reader);
}

// Writes line (and CR LF when ends_with_line_end) as the whole new description,
// followed by the kept lines of an existing description. description_written
// tells afterwards whether the buffer got all of it.
void write_description(const Text& line, bool ends_with_line_end) {
    if (kept.lost) return;
    TextWriter& writer = shared_text_writer();
    create_text_writer(writer, description_buffer_path());
    write_text(writer, line);
    if (ends_with_line_end) write_text(writer, crlf);
    if (kept.present) {
        if (!ends_with_line_end) write_text(writer, crlf);
        TextReader& reader = shared_text_reader();
        if (open_text_reader(reader, staging_path())) {
            std::uint8_t byte = 0;
            while (read_byte(reader, byte)) write_byte(writer, byte);
            close_text_reader(reader);
        } else {
            writer.ok = false;
        }
    }
    run.description_written = close_text_writer(writer);
}

// ---- Merges ------------------------------------------------------------------

// Anywhere in the real description; an empty text is never contained, and the
// placeholder holds no description to contain anything.
bool in_description(const Text& text) {
    return run.has_existing_description && !text.empty() && run.buffer_first_line.contains(text);
}

Text tag_in_front(const Text& tag) {
    return run.has_existing_description ? tag + " " + run.buffer_first_line : tag;
}

}  // namespace

void begin_merge() {
    kept = KeptLines();
    if (run.has_existing_description) set_kept_lines_aside();
}

void end_merge() {
    if (kept.present) platform::delete_file(staging_path());
}

void merge_picture(PictureDescriber describe) {
    Text width, height, colours;
    Text tag = describe(run.target_path, width, height, colours);
    if (tag.empty()) return;  // not recognised: the buffer stays as it is
    bool mentioned = in_description(width) && in_description(height) && in_description(colours);
    write_description(mentioned ? run.buffer_first_line : tag_in_front(tag), false);
}

void merge_sound(SoundDescriber describe) {
    Text tag = describe(run.target_path);
    if (tag.empty()) return;  // not recognised: the buffer stays as it is
    write_description(in_description(tag) ? run.buffer_first_line : tag_in_front(tag), false);
}

Text cleaned_title(Text title) {
    for (std::size_t i = 0; i < title.size(); ++i) {
        std::uint8_t byte = static_cast<std::uint8_t>(title[i]);
        if (byte < 32 || byte == 127) title[i] = ' ';
    }
    std::size_t end = title.size();
    while (end > 0 && title[end - 1] == ' ') --end;
    title.truncate(end);
    return title;
}

void merge_title(std::string_view lead, const Text& title) {
    if (!run.has_existing_description) {
        write_description(Text(lead) + title, true);
        return;
    }
    if (title.empty()) return;  // nothing to add to the description there is
    write_description(in_description(title) ? run.buffer_first_line : run.buffer_first_line + " (" + title + ")", true);
}

namespace {

// A packed or mislabelled file is no module: its first bytes would become the title.
void merge_module_title() {
    if (newer_variants_on(run.config) && !looks_like_module(run.target_path)) return;
    merge_title(module_lead, cleaned_title(read_mod_title(run.target_path)));
}

// ---- Steps of the dispatch ---------------------------------------------------------

// An .ADS or .SDA file describes itself as the companion of its .LHA or .SDN file.
bool describe_companion_itself() {
    const char* described;
    if (run.target_extension == "ADS") described = "LHA";
    else if (run.target_extension == "SDA") described = "SDN";
    else return false;
    Text line = Text("Description of ") + run.target_stem.part(run.last_backslash_pos) + described;
    TextWriter& writer = shared_text_writer();
    create_text_writer(writer, description_buffer_path());
    write_text(writer, line);
    run.description_written = close_text_writer(writer);
    return true;
}

void act_on_extension(const ExtensionEntry& entry, ArchiveSignature signature) {
    switch (entry.action) {
        case Action::none:
            break;
        case Action::companion: {
            Text companion = run.target_stem + entry.companion_extension;
            if (run.config.*entry.companion_switch && file_exists(companion)) {
                use_companion_file(companion, entry.companion_lf_only);
                break;
            }
            run_entry_archiver(entry.arj_signature_uses_arj && signature == ArchiveSignature::arj ? arj_archiver
                                                                                              : entry.archiver);
            break;
        }
        case Action::archiver:
            run_entry_archiver(entry.archiver);
            break;
        case Action::picture:
            merge_picture(entry.picture);
            break;
        case Action::sound:
            merge_sound(entry.sound);
            break;
        case Action::module:
            merge_module_title();
            break;
    }
}

bool merges(Action action) { return action == Action::picture || action == Action::sound || action == Action::module; }

}  // namespace

ExtensionIndex find_extension_index(const Text& extension) {
    if (extension.size() >= 2 && extension[0] == 'S' && extension[1] == 'C') return colorix_index;
    for (ExtensionIndex i = 0; i < no_extension_index; ++i)
        if (extension == extension_table[i].extension) return i;
    return no_extension_index;
}

ArchiveSignature sniff_archive_signature(const Text& path) {
    constexpr std::int32_t shortest = 7;
    ArchiveSignature signature = ArchiveSignature::unknown;
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return signature;
    std::uint8_t start[5];
    if (platform::file_size(file) >= shortest && platform::file_read(file, start, sizeof start) == sizeof start) {
        if (start[0] == 0x60 && start[1] == 0xEA) signature = ArchiveSignature::arj;
        else if (start[0] == 'P' && start[1] == 'K') signature = ArchiveSignature::zip;
        else if (start[2] == '-' && start[3] == 'l' && start[4] == 'h') signature = ArchiveSignature::lha;
    }
    platform::file_close(file);
    return signature;
}

void describe_target() {
    // An .ADS or .SDA file is in no row of the table: it describes itself.
    if (!describe_companion_itself()) {
        ExtensionIndex index = find_extension_index(run.target_extension);
        if (index == no_extension_index) {
            describe_newer_kind();
        } else if (run.config.extension_enabled[index] && file_exists(run.target_path)) {
            const ExtensionEntry& entry = extension_table[index];
            kept = KeptLines();
            if (merges(entry.action)) begin_merge();
            ArchiveSignature signature = sniff_archive_signature(run.target_path);
            if (signature != ArchiveSignature::unknown)
                run_entry_archiver(signature_archivers[static_cast<std::uint8_t>(signature)]);
            act_on_extension(entry, signature);
            end_merge();
        }
    }
    if (!run.description_written) lookup_listings();
}
