// TAGWRITE: describes the file under RA's file-manager cursor.
#include "platform/platform.h"
#include "shared/config_block.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    init_own_program_path();
    platform::end_program(0);
}
