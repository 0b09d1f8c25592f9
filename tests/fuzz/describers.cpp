// Every describer of pictures, sounds and modules, and the archive-signature
// sniff, on one file in memory; the first input byte chooses the kind, the rest
// is the file. The last kind runs the whole dispatch of pass two on it.

#include <cstdint>
#include <string_view>

#include "shared/config_block.h"
#include "shared/path_helpers.h"
#include "tagwrite/dispatcher.h"
#include "tagwrite/documents/office_documents.h"
#include "tagwrite/documents/pdf.h"
#include "tagwrite/fonts/font_names.h"
#include "tagwrite/titles/host_chip_tunes.h"
#include "tagwrite/discs/host_disc_images.h"
#include "tagwrite/video/host_iso_media.h"
#include "tagwrite/pictures/host_pictures.h"
#include "tagwrite/video/host_video.h"
#include "tagwrite/pictures/image_describers.h"
#include "tagwrite/kind_actions.h"
#include "tagwrite/merges.h"
#include "tagwrite/pictures/modern_pictures.h"
#include "tagwrite/sounds/modern_sounds.h"
#include "tagwrite/packages/packages.h"
#include "tagwrite/titles/module_titles.h"
#include "tagwrite/programs/windows_programs.h"
#include "tagwrite/titles/sauce.h"
#include "tagwrite/sounds/song_tags.h"
#include "tagwrite/run_state.h"
#include "tagwrite/sounds/sound_describers.h"
#include "tagwrite/startup.h"
#include "tests/fuzz/describer_bounds.h"

namespace {

using fuzz::check_reads;
using fuzz::check_tag_shape;
using fuzz::anywhere;
using fuzz::header_only;
using fuzz::ReadBound;

using PictureDescriber = Text (*)(const Text&, Text&, Text&, Text&);

// PCX: the 66-byte header, and the palette marker 769 bytes before the end.
std::uint64_t pcx_bound(std::uint32_t size) { return size >= 769 && size - 768 > 66 ? size - 768 : 66; }
// VOC: the 26-byte header, then blocks that start inside the file, each read up
// to its type, length and largest fixed part (16 bytes).
std::uint64_t voc_bound(std::uint32_t size) { return size + 15 > 26 ? size + 15 : 26; }

struct PictureKind {
    const char* path;
    PictureDescriber describe;
    ReadBound bound;
    std::uint32_t budget = 0xFFFFFFFFu;  // bytes read in all
};

// BMP: 18 bytes up to the info size and 32 more of a Windows info header.
constexpr PictureKind pictures[] = {
    {"C:\\F\\P.BMP", describe_bmp, header_only<50>},    {"C:\\F\\P.GIF", describe_gif, anywhere, 4096},
    {"C:\\F\\P.PCX", describe_pcx, pcx_bound},          {"C:\\F\\P.SCx", describe_colorix, header_only<8>},
    {"C:\\F\\P.TGA", describe_tga, header_only<17>},
    {"C:\\F\\P.PNG", describe_png, header_only<26>},      {"C:\\F\\P.JPG", describe_jpeg, anywhere, 4096},
    {"C:\\F\\P.LBM", describe_ilbm, anywhere, 4096},      {"C:\\F\\P.FLC", describe_flic, header_only<128>},
};
constexpr std::uint8_t picture_kinds = sizeof pictures / sizeof pictures[0];

void picture(const PictureKind& kind, fuzz::Input& in) {
    Text path(kind.path);
    if (kind.describe == describe_colorix) path[path.size() - 1] = static_cast<char>(in.byte());  // the mode letter
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file(path.view(), file, chunk);
    Text width("w?"), height("h?"), colours("c?");
    Text tag = kind.describe(path, width, height, colours);
    check_reads(static_cast<std::uint32_t>(file.size()), kind.bound, kind.budget);
    check_tag_shape(tag);
    if (tag.empty()) {
        FUZZ_CHECK(width == "w?" && height == "h?" && colours == "c?");
    } else if (kind.describe != describe_colorix || tag != "[TEXT]") {
        FUZZ_CHECK(tag.contains(width.view()) && tag.contains(height.view()) && tag.contains(colours.view()));
    }
}

// Describers that give a tag from the file alone: sounds today, and every later
// kind with the same shape is one more row.
struct TagKind {
    const char* path;
    Text (*describe)(const Text&);
    ReadBound bound;
    std::string_view tag_end;  // how every tag of the kind ends
    std::uint32_t budget = 0xFFFFFFFFu;
};

constexpr TagKind tag_kinds[] = {
    {"C:\\F\\S.WAV", describe_wav, anywhere, "Hz]", 4096},
    {"C:\\F\\S.VOC", describe_voc, voc_bound, "Hz]"},
    {"C:\\F\\S.MP3", describe_mp3, anywhere, "Hz]", 16384},
    {"C:\\F\\S.OGG", describe_ogg, anywhere, "Hz]", 65536 + 16384},
    {"C:\\F\\S.FLA", describe_flac, anywhere, "Hz]", 16384},
    {"C:\\F\\S.AIF", describe_aiff, anywhere, "Hz]", 4096},
    {"C:\\F\\S.AU", describe_au, header_only<24>, "Hz]"},
    {"C:\\F\\S.ANS", describe_sauce, anywhere, "", 4096},
};
constexpr std::uint8_t tag_kind_count = sizeof tag_kinds / sizeof tag_kinds[0];

void tag(const TagKind& kind, fuzz::Input& in) {
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file(kind.path, file, chunk);
    Text tag = kind.describe(Text(kind.path));
    check_reads(static_cast<std::uint32_t>(file.size()), kind.bound, kind.budget);
    if (kind.tag_end.empty()) return;  // a title line, not a tag
    check_tag_shape(tag);
    if (!tag.empty()) FUZZ_CHECK(tag.view().ends_with(kind.tag_end));
}

void module_title(fuzz::Input& in) {
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file("C:\\F\\M.MOD", file, chunk);
    // The title as it always was read: without the check for a module signature.
    run.config.reserved_word = 0x80000000u;
    Text title = read_mod_title(Text("C:\\F\\M.MOD"));
    run.config.reserved_word = 0;
    check_reads(static_cast<std::uint32_t>(file.size()), header_only<20>);
    // The reference: the first 20 bytes up to a CR or a Ctrl-Z.
    std::string_view expected = file.substr(0, 20);
    expected = expected.substr(0, expected.find_first_of(std::string_view("\r\x1A", 2)));
    FUZZ_CHECK(title == expected);
}

// The trackers' and MIDI's titles: a bounded read, and never a control byte in
// the title merged into what a board shows its callers.
struct TitleKind {
    const char* path;
    Text (*read_title)(const Text&);
};
constexpr TitleKind title_kinds[] = {
    {"C:\\F\\M.XM", read_xm_title},   {"C:\\F\\M.S3M", read_s3m_title}, {"C:\\F\\M.IT", read_it_title},
    {"C:\\F\\M.MTM", read_mtm_title}, {"C:\\F\\M.STM", read_stm_title}, {"C:\\F\\M.MID", read_midi_title},
};

void newer_title(fuzz::Input& in) {
    const TitleKind& kind = title_kinds[in.byte() % (sizeof title_kinds / sizeof title_kinds[0])];
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file(kind.path, file, chunk);
    Text title = kind.read_title(Text(kind.path));
    check_reads(static_cast<std::uint32_t>(file.size()), anywhere, 4096);
    Text merged = cleaned_title(title);
    for (char c : merged.view()) FUZZ_CHECK(static_cast<std::uint8_t>(c) >= 32 && static_cast<std::uint8_t>(c) != 127);
}

// The kinds that only the host build describes: pictures, tags and titles in one
// table, each a row with its own bound on what it reads.
struct HostKind {
    const char* path;
    PictureDescriber picture;            // a picture row
    Text (*read)(const Text&);           // a tag row (tag_end set) or a title row
    std::string_view tag_end;
    ReadBound bound;
    std::uint32_t budget;
};

constexpr std::uint32_t iso_descriptors_end = 16 * 2048 + 7 * 2048 + 72;  // eight descriptors, up to the label

// The font's lead and title as one line, and the self-extracting archive's kind as
// no text at all: what matters of them here is what they read.
Text font_line(const Text& path) {
    LeadAndTitle found = read_font_title(path);
    return Text(found.lead) + found.title;
}
Text self_extracting_archive(const Text& path) {
    SelfExtracting found = find_self_extracting_archive(path);
    FUZZ_CHECK(found <= SelfExtracting::lha);
    return Text();
}

constexpr HostKind host_kinds[] = {
    {"C:\\F\\P.WEBP", describe_webp, nullptr, "", header_only<30>, 30},
    {"C:\\F\\P.TIF", describe_tiff, nullptr, "", anywhere, 4096},
    {"C:\\F\\V.MP4", nullptr, describe_mp4, "]", anywhere, 16384},
    {"C:\\F\\S.M4A", nullptr, describe_m4a, "Hz]", anywhere, 16384},
    {"C:\\F\\V.MKV", nullptr, describe_matroska, "]", anywhere, 16384},
    {"C:\\F\\V.AVI", nullptr, describe_avi, "]", anywhere, 4096},
    {"C:\\F\\T.SID", nullptr, read_sid_title, "", header_only<0x76>, 0x76},
    {"C:\\F\\T.NSF", nullptr, read_nsf_title, "", header_only<0x6E>, 0x6E},
    {"C:\\F\\T.SPC", nullptr, read_spc_title, "", header_only<0xD1>, 0xD1},
    {"C:\\F\\T.VGM", nullptr, read_vgm_title, "", anywhere, 8192},
    {"C:\\F\\D.ISO", nullptr, read_iso_label, "", header_only<iso_descriptors_end>, 8 * 72},
    // The Ogg comment packet may run over pages: 256 KB at most; an ID3v2 tag
    // 64 KB read through, and the rest are smaller.
    {"C:\\F\\S.MP3", nullptr, read_song_credit, "", anywhere, 262144 + 1024},
    {"C:\\F\\P.EXE", nullptr, read_version_title, "", anywhere, 32768},
    {"C:\\F\\P.EXE", nullptr, self_extracting_archive, "", anywhere, 8192 + 65536 + 4096 + 16 * 2608},
    {"C:\\F\\F.TTF", nullptr, font_line, "", anywhere, 32768},
};

void host_kind(fuzz::Input& in) {
    const HostKind& kind = host_kinds[in.byte() % (sizeof host_kinds / sizeof host_kinds[0])];
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file(kind.path, file, chunk);
    Text path(kind.path);
    if (kind.picture) {
        Text width("w?"), height("h?"), colours("c?");
        Text tag = kind.picture(path, width, height, colours);
        check_tag_shape(tag);
        if (tag.empty()) FUZZ_CHECK(width == "w?" && height == "h?" && colours == "c?");
        else FUZZ_CHECK(tag == format_dimension_tag(width, height, colours));
    } else if (!kind.tag_end.empty()) {
        Text tag = kind.read(path);
        check_tag_shape(tag);
        if (!tag.empty()) FUZZ_CHECK(tag.view().ends_with(kind.tag_end));
    } else {
        Text merged = cleaned_title(kind.read(path));
        for (char c : merged.view())
            FUZZ_CHECK(static_cast<std::uint8_t>(c) >= 32 && static_cast<std::uint8_t>(c) != 127);
    }
    check_reads(static_cast<std::uint32_t>(file.size()), kind.bound, kind.budget);
}

// Documents and packages: a line of code page 437 text without control bytes,
// behind its lead, that ends in the title a description takes; a package's
// description of ten lines at most, each without control bytes. The PDF reader
// reads at most its budget; the ZIP reader reads for itself, fuzzed on its own.
struct DocumentKind {
    const char* path;
    Text (*line)(const Text&, Text&);  // a document row, else the package row
    std::uint32_t budget;
};

constexpr DocumentKind document_kinds[] = {
    {"C:\\F\\D.PDF", describe_pdf, 16u << 20},         {"C:\\F\\D.EPUB", describe_office_document, 1024 + 4},
    {"C:\\F\\D.ODT", describe_office_document, 1024 + 4}, {"C:\\F\\D.DOCX", describe_office_document, 1024 + 4},
    {"C:\\F\\D.DEB", nullptr, 16u << 20},        {"C:\\F\\D.RPM", nullptr, 16u << 20},
};

bool plain_text(std::string_view text) {
    for (char c : text)
        if (static_cast<std::uint8_t>(c) < 32 || static_cast<std::uint8_t>(c) == 127) return false;
    return true;
}

void document_kind(fuzz::Input& in) {
    const DocumentKind& kind = document_kinds[in.byte() % (sizeof document_kinds / sizeof document_kinds[0])];
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file(kind.path, file, chunk);
    if (kind.line) {
        Text title("t?");
        Text line = kind.line(Text(kind.path), title);
        FUZZ_CHECK(plain_text(line.view()) && plain_text(title.view()));
        bool pages_alone = line.view().ends_with(" page)") || line.view().ends_with(" pages)");
        if (!line.empty()) FUZZ_CHECK((!title.empty() && line.view().ends_with(title.view())) || pages_alone);
        else FUZZ_CHECK(title.empty());
    } else {
        std::string description = describe_package(Text(kind.path));
        std::size_t lines = 0;
        for (std::size_t at = 0; at <= description.size() && !description.empty(); ++lines) {
            std::size_t end = description.find("\r\n", at);
            if (end == std::string::npos) end = description.size();
            FUZZ_CHECK(plain_text(std::string_view(description).substr(at, end - at)));
            FUZZ_CHECK(lines == 0 || end - at <= 45);
            at = end + 2;
        }
        FUZZ_CHECK(lines <= 10);
    }
    check_reads(static_cast<std::uint32_t>(file.size()), anywhere, kind.budget);
}

void archive_signature(fuzz::Input& in) {
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    fuzz::prepare_file("C:\\F\\A.ZIP", file, chunk);
    ArchiveSignature signature = sniff_archive_signature(Text("C:\\F\\A.ZIP"));
    check_reads(static_cast<std::uint32_t>(file.size()), header_only<5>);
    // A read cut short says nothing; otherwise the first bytes of a file of at least 7.
    if (chunk != 0 && chunk < 5) return;
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
    ArchiveSignature expected = ArchiveSignature::unknown;
    if (file.size() >= 7) {
        if (at(0) == 0x60 && at(1) == 0xEA) expected = ArchiveSignature::arj;
        else if (file.substr(0, 2) == "PK") expected = ArchiveSignature::zip;
        else if (file.substr(2, 3) == "-lh") expected = ArchiveSignature::lha;
    }
    FUZZ_CHECK(signature == expected);
}

// The extensions pass two may see: the table's and the two companions.
constexpr const char* dispatch_extensions[] = {"ARC", "ARJ", "BMP", "DWC", "GIF", "HYP", "LHA", "LZH", "MOD",
                                               "PAK", "PCX", "RAR", "SCI", "SDN", "SQZ", "TGA", "VOC", "WAV",
                                               "ZIP", "ZOO", "ADS", "SDA", "PNG", "JPG", "LBM", "IFF", "FLI",
                                               "FLC", "MP3", "OGG", "FLA", "AIF", "AU",  "SND", "XM",  "S3M",
                                               "IT",  "MTM", "STM", "MID", "ANS", "NFO", "XB",  "7Z",  "ACE",
                                               "EXE", "TTF", "TTC"};

// Pass two from the dispatch on: an exported description (the placeholder when
// the input gives none), the target, no archiver that can start, no listing.
// With the high bit of the choice the file's name comes from the input too (an
// uploaded file's name is outside bytes as well), else it is TARGET.<extension>.
void dispatch(fuzz::Input& in) {
    std::uint8_t choice = in.byte();
    const char* extension = dispatch_extensions[(choice & 0x7F) % (sizeof dispatch_extensions / sizeof *dispatch_extensions)];
    std::string name = "TARGET." + std::string(extension);
    if (choice & 0x80) name = std::string(in.until(0).substr(0, 64)) + "." + extension;
    std::string_view exported = in.until(0);
    std::string_view file = in.rest();
    memory_platform::reset();
    run = RunState();
    run.ra_dir = "C:\\RA\\";
    run.config = creation_config_block();
    split_target_path(Text("C:\\FILES\\") + Text(name));
    memory_platform::put_file(run.target_path.view(), file);
    std::string placeholder = name + "     ";
    memory_platform::put_file(description_buffer_path().view(), exported.empty() ? std::string_view(placeholder) : exported);
    std::string_view first = exported.substr(0, exported.find_first_of(std::string_view("\r\x1A", 2)));
    run.buffer_first_line = Text(first);
    run.has_existing_description = !exported.empty();
    if (!run.has_existing_description) memory_platform::put_file(description_buffer_path().view(), "");
    describe_target();
    FUZZ_CHECK(memory_platform::reads().still_open == 0);
    std::string buffer;
    FUZZ_CHECK(memory_platform::file_bytes(description_buffer_path().view(), buffer));
    // A merge keeps the lines behind the first line of the exported description.
    bool merges = std::string_view("BMP GIF PCX SCI TGA VOC WAV MOD").find(extension) != std::string_view::npos;
    if (merges && run.description_written && run.has_existing_description) {
        std::size_t end = first.size();
        if (end < exported.size() && exported[end] == '\r') {
            std::size_t after = end + 1 + (end + 1 < exported.size() && exported[end + 1] == '\n');
            std::string_view behind = exported.substr(after);
            behind = behind.substr(0, behind.find('\x1A'));
            if (!behind.empty()) FUZZ_CHECK(std::string_view(buffer).ends_with(behind));
        }
    }
    FUZZ_CHECK(!memory_platform::file_bytes(std::string(run.ra_dir.view()) + "TAGWRITE.$$$", buffer));
}

}  // namespace

// The first byte: 0 module title, 1 archive signature, 2 the whole dispatch,
// then the rows of pictures, then the rows of tag_kinds (new rows go at the end,
// so that the seeds keep their meaning); 252 documents and packages, 254 the
// host-only kinds, 255 the trackers' and MIDI's titles.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::uint8_t first = in.byte();
    if (first == 255) {
        newer_title(in);
        return 0;
    }
    if (first == 254) {
        host_kind(in);
        return 0;
    }
    if (first == 252) {
        document_kind(in);
        return 0;
    }
    std::uint8_t kind = first % (3 + picture_kinds + tag_kind_count);
    if (kind == 0) module_title(in);
    else if (kind == 1) archive_signature(in);
    else if (kind == 2) dispatch(in);
    else if (kind < 3 + picture_kinds) picture(pictures[kind - 3], in);
    else tag(tag_kinds[kind - 3 - picture_kinds], in);
    return 0;
}
