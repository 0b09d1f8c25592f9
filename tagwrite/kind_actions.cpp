#include "tagwrite/kind_actions.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/kinds.h"
#include "shared/path_helpers.h"
#include "tagwrite/archive_import.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/pictures/image_describers.h"
#include "tagwrite/merges.h"
#include "tagwrite/pictures/modern_pictures.h"
#include "tagwrite/sounds/modern_sounds.h"
#include "tagwrite/titles/module_titles.h"
#include "tagwrite/run_state.h"
#include "tagwrite/titles/sauce.h"
#include "tagwrite/sounds/sound_describers.h"
#include "tagwrite/text_writer.h"
#ifndef TAGWRIGHT_DOS
#include "tagwrite/titles/host_chip_tunes.h"
#include "tagwrite/discs/host_disc_images.h"
#include "tagwrite/video/host_iso_media.h"
#include "tagwrite/pictures/host_pictures.h"
#include "tagwrite/video/host_video.h"
#include "tagwrite/documents/office_documents.h"
#include "tagwrite/documents/pdf.h"
#include "tagwrite/packages/packages.h"
#include "tagwrite/fonts/font_names.h"
#include "tagwrite/programs/windows_programs.h"
#include "tagwrite/sounds/song_tags.h"
#endif

namespace {

using namespace std::string_view_literals;

enum class Action : std::uint8_t {
    none,             // the signature step is all
    archiver,         // run the row's archiver
    companion,        // import the companion when there is one and its switch is on, else the archiver
    signed_archiver,  // run the row's archiver when the file holds the row's signature
    picture,          // merge the picture tag
    sound,            // merge the sound tag
    mod_title,        // merge the MOD title, even an empty one
    title,            // merge a title behind its lead; an empty title changes nothing
#ifndef TAGWRIGHT_DOS
    document,         // merge a document's line, whose lead the file chooses; none changes nothing
    package,          // a package's own description, in place of the old one as an archive's
    song,             // merge the sound tag, and the song's artist and title behind it
    program,          // a self-extracting program's archive, else its version title behind the lead
    titled,           // merge a title behind the lead that its reader gives
#endif
};

// A document's whole line, and (in title) what a description that exists takes in brackets.
using DocumentReader = Text (*)(const Text& path, Text& title);

// The columns only TAGWRITE reads, one row per row of the kinds table.
struct KindAction {
    Action action = Action::none;
    bool companion_lf_only = false;       // companion: its lines end in LF alone
    bool arj_signature_uses_arj = false;  // companion: an ARJ signature calls for ARJ.EXE instead
    std::uint8_t signature_at = 0;        // signed archiver: where the signature stands
    std::uint8_t signature_length = 0;
    const char* program = nullptr;        // archiver, companion, signed archiver
    const char* text = nullptr;           // archiver, companion: the arguments before the path;
                                          // signed archiver: the signature; title: the lead
    union Describer {
        PictureDescriber picture = nullptr;  // picture
        SoundDescriber read;                 // sound, song: the tag; title, program: the title
        DocumentReader document;             // document
#ifndef TAGWRIGHT_DOS
        TitleWithLead titled;                // titled
#endif
    } describer = {};
    std::uint8_t ConfigBlock::*companion_switch = nullptr;
};

constexpr bool lf_only = true, crlf_or_lf = false;
constexpr bool arj_signature_uses_arj = true, no_arj = false;

constexpr KindAction signature_only() { return {}; }
constexpr KindAction archiver(const char* program, const char* arguments) {
    return {.action = Action::archiver, .program = program, .text = arguments};
}
constexpr KindAction with_companion(std::uint8_t ConfigBlock::*on, bool lines_lf_only, KindAction otherwise,
                                    bool arj_uses_arj) {
    return {.action = Action::companion, .companion_lf_only = lines_lf_only, .arj_signature_uses_arj = arj_uses_arj,
            .program = otherwise.program, .text = otherwise.text, .companion_switch = on};
}
constexpr KindAction signed_archiver(const char* program, std::string_view signature, std::uint8_t at) {
    return {.action = Action::signed_archiver, .signature_at = at,
            .signature_length = static_cast<std::uint8_t>(signature.size()), .program = program,
            .text = signature.data()};
}
constexpr KindAction picture(PictureDescriber describe) { return {.action = Action::picture, .describer = {.picture = describe}}; }
constexpr KindAction sound(SoundDescriber describe) { return {.action = Action::sound, .describer = {.read = describe}}; }
// A video tag joins a description as a sound tag does.
constexpr KindAction video(SoundDescriber describe) { return sound(describe); }
constexpr KindAction mod_title() { return {.action = Action::mod_title}; }
constexpr KindAction title(SoundDescriber read, const char* lead) {
    return {.action = Action::title, .text = lead, .describer = {.read = read}};
}
#ifdef TAGWRIGHT_DOS
// The song tags' credit is the host's: on DOS a song row is a sound row.
constexpr KindAction song(SoundDescriber describe) { return sound(describe); }
#else
constexpr KindAction song(SoundDescriber describe) { return {.action = Action::song, .describer = {.read = describe}}; }
constexpr KindAction program(SoundDescriber read_version, const char* lead) {
    return {.action = Action::program, .text = lead, .describer = {.read = read_version}};
}
constexpr KindAction titled(TitleWithLead read) { return {.action = Action::titled, .describer = {.titled = read}}; }
#endif

#ifndef TAGWRIGHT_DOS
constexpr KindAction document(DocumentReader read) { return {.action = Action::document, .describer = {.document = read}}; }
constexpr KindAction package() { return {.action = Action::package}; }
#endif

#define TAGWRITE_KIND_ACTION(names, long_names, kind, on, companion, label, help, action) action,
constexpr KindAction kind_actions[] = {TAGWRIGHT_KINDS(TAGWRITE_KIND_ACTION)};
#undef TAGWRITE_KIND_ACTION
static_assert(sizeof kind_actions / sizeof kind_actions[0] == kinds::count);

struct Archiver {
    const char* program;
    const char* arguments;  // put in front of the target's path
};

// The archiver each recognised signature calls for, by signature code.
constexpr Archiver signature_archivers[] = {
    {"ARJ.EXE", "e "},  // ARJ
    {"PKUNZIP.EXE", ""},  // ZIP
    {"LHA.EXE", "e "},  // LHA
};
constexpr Archiver arj_archiver = signature_archivers[0];

constexpr char module_lead[] = "IBM/Amiga Music Module: ";

void run_on_target(const Archiver& archiver) { run_target_archiver(archiver.program, archiver.arguments); }

#ifndef TAGWRIGHT_DOS
// The row whose switch turns the songs' artist and title off: the sound row
// without an extension of its own.
constexpr std::uint8_t find_song_row() {
    for (std::uint8_t row = 0; row < kinds::count; ++row)
        if (kinds::kind_of[row] == kinds::Kind::sound && *kinds::names[row] == '\0') return row;
    return kinds::no_row;
}
constexpr std::uint8_t song_row = find_song_row();
static_assert(song_row != kinds::no_row);

// The archiver that a row runs on a file of its own.
Archiver archiver_of_row(std::uint8_t row) {
    const KindAction& entry = kind_actions[row];
    return {entry.program, entry.action == Action::signed_archiver ? "e " : entry.text};
}

// The archiver for the archive inside a self-extracting program: the one that
// archive calls for on its own, by its signature or its row.
Archiver self_extracting_archiver(SelfExtracting archive) {
    switch (archive) {
        case SelfExtracting::zip: return signature_archivers[static_cast<std::uint8_t>(ArchiveSignature::zip)];
        case SelfExtracting::arj: return signature_archivers[static_cast<std::uint8_t>(ArchiveSignature::arj)];
        case SelfExtracting::lha: return signature_archivers[static_cast<std::uint8_t>(ArchiveSignature::lha)];
        case SelfExtracting::rar: return archiver_of_row(kinds::row_named("RAR"));
        default: return archiver_of_row(kinds::row_named("7Z"));
    }
}

// A self-extracting program's FILE_ID.DIZ or DESC.SDI, as its archive's; else
// (none there, or no archive) the title of its version resource.
void describe_program(const KindAction& entry, const KeptLines& kept) {
    SelfExtracting archive = find_self_extracting_archive(run.target_path);
    if (archive != SelfExtracting::none) {
        run_on_target(self_extracting_archiver(archive));
        if (run.description_written || run.write_failed) return;
    }
    Text found = cleaned_title(entry.describer.read(run.target_path));
    if (!found.empty()) merge_title(kept, entry.text, found);
}
#endif

bool signature_matches(const KindAction& entry) {
    std::uint8_t bytes[16];
    std::uint16_t count = static_cast<std::uint16_t>(entry.signature_at + entry.signature_length);
    return read_file_start(run.target_path, bytes, count) &&
           bytes_equal(bytes + entry.signature_at, std::string_view(entry.text, entry.signature_length));
}

// A packed or mislabelled file is no module: its first bytes would become the title.
void merge_mod_title(const KeptLines& kept) {
    if (kinds::newer_variants_on(run.config) && !looks_like_module(run.target_path)) return;
    merge_title(kept, module_lead, cleaned_title(read_mod_title(run.target_path)));
}

void act(std::uint8_t row, const KindAction& entry, const KeptLines& kept, ArchiveSignature signature) {
    switch (entry.action) {
        case Action::none:
            break;
        case Action::companion: {
            Text companion = run.target_stem + kinds::companion_of(row);
            if (run.config.*entry.companion_switch && file_exists(companion)) {
                use_companion_file(companion, entry.companion_lf_only);
                break;
            }
            run_on_target(entry.arj_signature_uses_arj && signature == ArchiveSignature::arj ? arj_archiver
                                                                                             : Archiver{entry.program, entry.text});
            break;
        }
        case Action::archiver:
            run_on_target({entry.program, entry.text});
            break;
        case Action::signed_archiver:
            if (signature_matches(entry)) run_on_target({entry.program, "e "});
            break;
        case Action::picture:
            merge_picture(kept, entry.describer.picture);
            break;
        case Action::sound:
            merge_sound(kept, entry.describer.read);
            break;
        case Action::mod_title:
            merge_mod_title(kept);
            break;
        case Action::title: {
            Text found = cleaned_title(entry.describer.read(run.target_path));
            if (!found.empty()) merge_title(kept, entry.text, found);  // an empty title changes nothing
            break;
        }
#ifndef TAGWRIGHT_DOS
        case Action::document: {
            Text title;
            Text line = entry.describer.document(run.target_path, title);
            // The whole line where there is no description, else the title in brackets.
            if (!line.empty()) merge_title(kept, "", run.has_existing_description ? title : line);
            break;
        }
        case Action::package:
            import_package_description(describe_package(run.target_path));
            break;
        case Action::song:
            merge_song(kept, entry.describer.read, kinds::switched_on(run.config, song_row) ? read_song_credit : nullptr);
            break;
        case Action::program:
            describe_program(entry, kept);
            break;
        case Action::titled: {
            LeadAndTitle found = entry.describer.titled(run.target_path);
            if (!found.title.empty()) merge_title(kept, found.lead, cleaned_title(found.title));
            break;
        }
#endif
    }
}

bool merges(Action action) {
#ifndef TAGWRIGHT_DOS
    if (action == Action::document || action == Action::song || action == Action::program || action == Action::titled)
        return true;
#endif
    return action == Action::picture || action == Action::sound || action == Action::mod_title || action == Action::title;
}

}  // namespace

void describe_by_kind(std::uint8_t row) {
    const KindAction& entry = kind_actions[row];
    KeptLines kept = merges(entry.action) ? begin_merge() : KeptLines();
    // The first twenty kinds have always tried the archive signatures first, whatever their kind.
    ArchiveSignature signature = ArchiveSignature::unknown;
    if (row < kinds::first_bit_row) {
        signature = sniff_archive_signature(run.target_path);
        if (signature != ArchiveSignature::unknown)
            run_on_target(signature_archivers[static_cast<std::uint8_t>(signature)]);
    }
    act(row, entry, kept, signature);
    end_merge(kept);
}

void describe_companion_itself(std::uint8_t described) {
    Text line = Text("Description of ") + run.target_stem.part(run.last_backslash_pos) + kinds::accompanied_name(described);
    TextWriter& writer = shared_text_writer();
    create_text_writer(writer, description_buffer_path());
    write_text(writer, line);
    run.description_written = close_text_writer(writer);
}

ArchiveSignature sniff_archive_signature(const Text& path) {
    constexpr platform::FileOffset shortest = 7;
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
