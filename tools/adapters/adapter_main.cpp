// One archiver adapter; the build names the kind (see CMakeLists.txt).
#include "platform/host/parent_watch.h"
#include "tools/adapters/adapter.h"

int main(int argc, char** argv) {
    host_files::end_with_parent();
    return adapters::run_adapter(adapters::Kind::TAGWRIGHT_ADAPTER_KIND, argc, argv);
}
