#include "tagwrite/dispatcher.h"

#include "tagwrite/run_state.h"

void describe_target() {}
