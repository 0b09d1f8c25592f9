#include "tagwrite/listing_lookup.h"

#include "platform/platform.h"
#include "shared/path_helpers.h"
#include "tagwrite/listing_rules.h"
#include "tagwrite/run_state.h"
#include "tagwrite/text_reader.h"
#include "tagwrite/text_writer.h"

namespace {
// Kept outside the stack, and built once rather than once a line.
Text line, next;

// On the host a file's entry may begin with a long name in small letters, which
// reads as free text; a line that begins with the name of another file beside
// the target is that file's entry, and ends the description above it.
bool names_file_beside_target(const Text& text, ListingColumns columns) {
    if (!platform::long_names) return false;
    std::string_view name = leading_name(text.view(), columns);
    return !name.empty() && name != run.target_name.view() && platform::name_exists_exactly(run.target_dir + name);
}

ContinuationKind continuation_of(const Text& text, ListingColumns columns) {
    ContinuationKind kind = classify_continuation(text, columns);
    return kind == ContinuationKind::free_text && names_file_beside_target(text, columns) ? ContinuationKind::none : kind;
}

}  // namespace

bool search_listing(const Text& listing, std::uint16_t name_column, std::uint16_t description_column) {
    TextReader& reader = shared_text_reader();
    if (!open_text_reader(reader, listing)) return false;
    ListingColumns columns{name_column, description_column};
    bool matched = false;
    while (!source_ended(reader)) {
        std::string_view seen = read_line_view(reader, line);
        if (!listing_line_matches(seen, run.target_name, columns)) continue;
        line = Text(seen);
        matched = true;
        TextWriter& writer = shared_text_writer();
        create_text_writer(writer, description_buffer_path());
        write_text(writer, listing_entry_text(line, run.target_name, columns));
        while (!source_ended(reader)) {
            read_line(reader, LineEnds::cr_or_lf, next);
            ContinuationKind kind = continuation_of(next, columns);
            if (kind == ContinuationKind::none) break;
            write_text(writer, "\r\n");
            write_text(writer, continuation_text(next, kind, columns));
        }
        run.description_written = close_text_writer(writer);
        if (run.description_written) platform::note_listing_used();
        break;
    }
    close_text_reader(reader);
    return matched;
}

void lookup_listings() {
    const ConfigBlock& config = run.config;
    Text files_bbs = run.target_dir + "FILES.BBS";
    if (config.use_files_bbs && file_exists(files_bbs) &&
        search_listing(files_bbs, config.files_bbs_nameoff, config.files_bbs_descoff))
        return;
    Text allfiles = config_text(config.allfiles_name);
    if (!allfiles.empty() && file_exists(allfiles))
        search_listing(allfiles, config.allfiles_nameoff, config.allfiles_descoff);
}
