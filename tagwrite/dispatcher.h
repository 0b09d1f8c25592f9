#pragma once
// Chooses where the target's new description comes from and sees that it
// reaches the description buffer.

// Runs in pass two after the buffer's first line was read; on return
// run.description_written tells whether the buffer holds a new description.
void describe_target();
