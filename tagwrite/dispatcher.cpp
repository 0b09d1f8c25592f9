#include "tagwrite/dispatcher.h"

#include "platform/platform.h"
#include "shared/kinds.h"
#include "shared/path_helpers.h"
#include "tagwrite/kind_actions.h"
#include "tagwrite/listing_lookup.h"
#include "tagwrite/run_state.h"

namespace {

// The extension that chooses the row. DOS reads the last three characters of a
// name; on the host, where names are long, it is what follows the last dot, in
// capitals (photo.jpeg: JPEG).
Text kind_extension() {
    if (!platform::long_names) return run.target_extension;
    std::string_view name = run.target_name.view();
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? Text() : upcase_text(Text(std::string_view(name.data() + dot + 1, name.size() - dot - 1)));
}

std::uint8_t row_of_target(const Text& extension) {
    return platform::long_names ? kinds::row_of_extension(extension.view()) : kinds::row_of_last_three(extension.view());
}

}  // namespace

void describe_target() {
    Text extension = kind_extension();
    // An .ADS or .SDA file is in no row of the table: it describes itself.
    std::uint8_t described = kinds::row_accompanied_by(extension.view());
    if (described != kinds::no_row) {
        describe_companion_itself(described);
    } else {
        std::uint8_t row = row_of_target(extension);
        if (row != kinds::no_row && kinds::switched_on(run.config, row) && file_exists(run.target_path))
            describe_by_kind(row);
    }
    // After a failed write the listing's line would stand in for what was found.
    if (!run.description_written && !run.write_failed) lookup_listings();
}
