#pragma once
// A pass two set up in this process: RA's folder with its description buffer, a
// file area, an archivers folder with test archivers, and the run state as start-up
// and the pass protocol leave it for the dispatcher.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "shared/file_manager_contract.h"
#include "tagwrite/dispatcher.h"
#include "tagwrite/pass_protocol.h"
#include "tagwrite/run_state.h"
#include "tagwrite/startup.h"
#include "tests/support/test_support.h"

namespace describe_area {

using test_support::dos;
using test_support::read_file;
using test_support::write_file;

class Area : public ::testing::Test {
protected:
    test_support::TempDir dir;
    std::string ra = dir / "ra";
    std::string files = dir / "files";
    std::string archivers = dir / "arc";
    std::string payload = dir / "payload";
    std::string log = dir / "log";
    std::string buffer = ra + "/RAMGRBUF.$00";
    std::string start_directory;

    void SetUp() override {
        for (const std::string& folder : {ra, files, archivers, payload}) std::filesystem::create_directories(folder);
        run = RunState();
        run.ra_dir = dos(ra) + "\\";
        run.config = creation_config_block();
        // The old formats as they were; tests of the newer kinds switch them on.
        run.config.reserved_word = 0xFFFFFFFFu;
        Text archivers_path = dos(archivers) + "\\";
        ASSERT_LE(archivers_path.size(), ConfigText::capacity) << "temporary folder path too long for the block";
        set_config_text(run.config.archivers_path, archivers_path);
        start_directory = std::filesystem::current_path();
    }

    void TearDown() override { std::filesystem::current_path(start_directory); }

    // The target file in the area, and its name parts in the run state.
    void target(const std::string& name, const std::string& bytes) {
        write_file(files + "/" + name, bytes);
        split_target_path(dos(files + "/" + name));
    }
    std::string target_dos_path() const { return std::string(run.target_path.view()); }

    // What the file manager exported, classed as pass two classes it: the
    // placeholder empties the buffer.
    void exported(const std::string& bytes) {
        write_file(buffer, bytes);
        std::string first = bytes.substr(0, bytes.find_first_of(std::string("\r\x1a", 2)));
        run.buffer_first_line = Text(first);
        run.has_existing_description = !is_placeholder(run.buffer_first_line, run.target_name);
        if (!run.has_existing_description) write_file(buffer, "");
    }
    void placeholder() {
        std::string name(run.target_name.view());
        name.resize(contract::placeholder_length_for(name.size()), ' ');
        exported(name);
    }

    // A test archiver (a script named as the DOS program) that records its command
    // line and current folder, then leaves copies of the named payload files.
    void archiver(const std::string& program, const std::vector<std::pair<std::string, std::string>>& leaves = {}) {
        std::string script = "#!/bin/sh\nprintf '%s %s|%s\\n' \"" + program + "\" \"$*\" \"$(pwd)\" >> '" + log + "'\n";
        for (const auto& [name, content] : leaves) {
            std::string source = payload + "/" + program + "." + name;
            write_file(source, content);
            script += "cp '" + source + "' '" + name + "'\n";
        }
        write_file(archivers + "/" + program, script);
        chmod((archivers + "/" + program).c_str(), 0755);
    }
    // One line per program started: "PROGRAM arguments|folder".
    std::vector<std::string> started() const {
        std::vector<std::string> lines;
        std::string all = read_file(log);
        for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(all.substr(at, end - at));
        return lines;
    }
    std::string buffer_bytes() const { return read_file(buffer); }

    // The buffer after pass two on the file, with the placeholder or the given
    // existing description, where the listing holds "From the listing" for it.
    std::string describe_over_listing(const std::string& name, const std::string& bytes, const std::string& existing) {
        run.description_written = false;
        target(name, bytes);
        existing.empty() ? placeholder() : exported(existing);
        std::string listed(run.target_name.view());
        test_support::write_file(files + "/FILES.BBS", listed + std::string(13 - listed.size(), ' ') + "From the listing\r\n");
        testing::internal::CaptureStdout();
        describe_target();
        testing::internal::GetCapturedStdout();
        std::filesystem::remove(files + "/" + name);
        return buffer_bytes();
    }
};

}  // namespace describe_area
