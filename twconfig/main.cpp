// TWCONFIG: the full-screen program that edits the configuration block at the end
// of TAGWRITE.EXE.
#include "platform/platform.h"
#include "twconfig/program.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    twconfig_program();
}
