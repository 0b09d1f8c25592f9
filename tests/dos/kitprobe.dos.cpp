// KITPROBE.EXE: writes two menu items with TWCONFIG's own screen kit, the first
// highlighted, the second not, on whatever display the machine has, so that the
// DOS tests can read the attributes back from screen memory (TWPROBE SCREEN).

#include "platform/platform.h"
#include "twconfig/screen_kit.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    detect_video_segment();
    select_item_colour(true);
    write_at(1, 1, "HIGHLIGHTED");
    select_item_colour(false);
    write_at(1, 2, "PLAIN");
    platform::end_program(0);
}
