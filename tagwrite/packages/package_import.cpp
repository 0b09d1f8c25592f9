#include <string>

#include "tagwrite/packages/packages.h"
#include "tagwrite/run_state.h"
#include "tagwrite/text_writer.h"

void import_package_description(const std::string& description) {
    if (description.empty()) return;
    TextWriter& writer = shared_text_writer();
    create_text_writer(writer, description_buffer_path());
    write_text(writer, description);
    run.description_written = close_text_writer(writer);
}
