#pragma once
// Descriptions that files carry themselves: the FILE_ID.DIZ or DESC.SDI inside an
// archive, taken out by the sysop's own archivers, and .ADS / .SDA companion
// files lying beside .LHA / .SDN files.

#include "shared/text.h"

enum class CopyResult : unsigned char {
    copied,        // the destination holds the whole source
    nothing_read,  // the source could not be opened; the destination is untouched
    write_failed,  // the destination could not be created or written whole
};

// Copies the text file source into destination line by line: lines separated by
// CR LF, none after the last, no Ctrl-Z. lf_only selects LF line ends (else CR,
// CR LF or LF); with delete_source the source is deleted afterwards.
CopyResult copy_text_file(bool delete_source, const Text& source, const Text& destination, bool lf_only);

// Runs archivers_path + archiver with RA's folder as the current directory,
// asking it for FILE_ID.DIZ and DESC.SDI, and imports the first that appears into
// the description buffer. The current directory is the same on return.
void run_archiver(const Text& archiver, const Text& arguments);
// run_archiver for the target file: options, then the target's path. A path that
// holds a blank (only a host path can) goes in double quotes; when the whole would
// not fit in a command tail, the archiver is not run at all.
void run_target_archiver(const Text& archiver, std::string_view options);

// before + path (in double quotes when it holds a blank) into tail; false, and
// tail untouched, when that and after more characters would not fit in a command tail.
bool tail_argument(std::string_view before, const Text& path, std::size_t after, Text& tail);

// Imports an existing companion into the description buffer and opens the
// buffer in the sysop's editor.
void use_companion_file(const Text& companion, bool lf_only);

// Starts a program with a command tail and waits for it. A path or tail longer
// than DOS can pass is not started at all: cut short, it would name another
// program or ask for something else.
bool start_program(const Text& program, const Text& command_tail);
