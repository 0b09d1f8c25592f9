#include "tagwrite/sound_describers.h"

// Placeholder bodies until the describers are written: nothing is recognised.
Text describe_wav(const Text&) { return Text(); }
Text describe_voc(const Text&) { return Text(); }
Text read_mod_title(const Text&) { return Text(); }
