// One archiver adapter; the build names the kind (see CMakeLists.txt).
#include "tools/adapters/adapter.h"

int main(int argc, char** argv) {
    return adapters::run_adapter(adapters::Kind::TAGWRIGHT_ADAPTER_KIND, argc, argv);
}
