// One archiver adapter; the build names the kind and the adapter that serves it
// (see CMakeLists.txt).
#include "platform/host/parent_watch.h"
#include "tools/adapters/adapter.h"

int main(int argc, char** argv) {
    host_files::end_with_parent();
    return adapters::TAGWRIGHT_ADAPTER_RUN(adapters::Kind::TAGWRIGHT_ADAPTER_KIND, argc, argv);
}
