// TAGWRITE: describes the file under RA's file-manager cursor, in two runs.
#include "platform/platform.h"
#include "shared/config_block.h"
#include "tagwrite/pass_protocol.h"
#include "tagwrite/startup.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    init_own_program_path();
    startup();
    run_pass_protocol();
    platform::end_program(0);
}
