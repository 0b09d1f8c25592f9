#include "tagwrite/dispatcher.h"

#include "shared/kinds.h"
#include "shared/path_helpers.h"
#include "tagwrite/kind_actions.h"
#include "tagwrite/listing_lookup.h"
#include "tagwrite/run_state.h"

void describe_target() {
    // An .ADS or .SDA file is in no row of the table: it describes itself.
    std::uint8_t described = kinds::row_accompanied_by(run.target_extension);
    if (described != kinds::no_row) {
        describe_companion_itself(described);
    } else {
        std::uint8_t row = kinds::row_of_last_three(run.target_extension);
        if (row != kinds::no_row && kinds::switched_on(run.config, row) && file_exists(run.target_path))
            describe_by_kind(row);
    }
    if (!run.description_written) lookup_listings();
}
