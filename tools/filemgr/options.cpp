/*
 * Turns the command line into an Options, or into the decision that there is nothing to walk.
 * parse_options takes the options first, storing each as it comes, and then requires exactly one
 * remaining argument, the area. The result tells main how to go on: walk, end with success after
 * help or version, or refuse. Options is filled only in part when the result is not Parsed::walk,
 * so it is to be used only after that one. Requested text goes to stdout, complaints to stderr.
 */
#include "tools/filemgr/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tagwright_version.h"
#include "tools/filemgr/display.h"

namespace filemgr {
namespace {

// The stream is the caller's choice: stdout when help was asked for, stderr when the area is
// absent. The defaults and ranges in the text are plain words, so a change to the real ones has to
// be repeated here.
void usage(std::FILE* to) {
    std::fputs(
        "Usage: filemgr [options] AREA\n"
        "Walks the file area AREA as RA's file manager does with TAGWRITE bound to a\n"
        "hotkey, and writes the descriptions obtained into AREA's FILES.BBS.\n"
        "\n"
        "  -r, --ra DIR         RA's folder (default: the RA variable, else a private\n"
        "                       temporary folder); one walk at a time per RA folder\n"
        "  -k, --hotkey N       the hotkey Alt-F1 to Alt-F5 TAGWRITE is bound to (default 3)\n"
        "  -t, --tagwrite FILE  the TAGWRITE.EXE to run (default: the one beside filemgr)\n"
        "  -l, --time-limit S   seconds one run of TAGWRITE may take (default 300; 0: none)\n"
        "  -n, --dry-run        print the descriptions; leave FILES.BBS as it is\n"
        "  -s, --show           only print AREA's FILES.BBS as text and end\n"
        "  -N, --new            walk only the files that have no entry in FILES.BBS yet\n"
        "  -j, --jobs N         run TAGWRITE for N files at once (default: one a core);\n"
        "                       one with --ra or RA set, or when TAGWRITE has an editor\n"
        "  -v, --verbose        also print TAGWRITE's own screen and the keys it leaves\n"
        "                       after every run (shown anyway when a run fails)\n"
        "  -d, --dos-names      walk only 8.3 names, shown and written in capitals, as a\n"
        "                       DOS BBS reading the area through an emulator sees them\n"
        "  -h, --help           this text\n"
        "      --version        the version\n",
        to);
}

// Takes the text only if strtol used it up: "5x" stops at the x and is refused, as is an empty
// string. A number too large for long comes back as the type's limit and falls outside the range,
// provided low and high fit an int, which the cast needs as well. On false, into keeps its value.
bool whole_number(const char* text, long low, long high, int& into) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    into = static_cast<int>(value);
    return true;
}

}  // namespace

Parsed parse_options(int argc, char** argv, Options& options) {
    // Each long name returns its short letter, so one switch serves both forms. V is absent from
    // the short letters below, which leaves --version without a short form. The row of zeros ends
    // the table.
    static const option long_options[] = {
        {"ra", required_argument, nullptr, 'r'},      {"hotkey", required_argument, nullptr, 'k'},
        {"tagwrite", required_argument, nullptr, 't'}, {"time-limit", required_argument, nullptr, 'l'},
        {"dry-run", no_argument, nullptr, 'n'},        {"show", no_argument, nullptr, 's'},
        {"verbose", no_argument, nullptr, 'v'},        {"help", no_argument, nullptr, 'h'},
        {"dos-names", no_argument, nullptr, 'd'},     {"version", no_argument, nullptr, 'V'},
        {"new", no_argument, nullptr, 'N'},           {"jobs", required_argument, nullptr, 'j'},
        {nullptr, 0, nullptr, 0},
    };
    optind = 1;
    opterr = 0;  // filemgr says itself what is wrong, in its own words
    for (;;) {
        // The leading colon makes getopt_long return ':' for an option whose value is absent,
        // apart from '?' for an unknown one; without it both would get the unknown option message.
        int option = getopt_long(argc, argv, ":r:k:t:l:j:nNsvdh", long_options, nullptr);
        if (option == -1) break;
        switch (option) {
            // An empty value counts as none given: main then turns to the RA variable.
            case 'r': options.ra = optarg; break;
            case 't': options.tagwrite = optarg; break;
            case 'k':
                if (!whole_number(optarg, 1, 5, options.hotkey)) {
                    std::fprintf(stderr, "filemgr: the hotkey is a number from 1 to 5 (Alt-F1 to Alt-F5)\n");
                    return Parsed::wrong;
                }
                break;
            case 'l':
                // Zero is within the range here, unlike for the other numbers, because it means no
                // limit.
                if (!whole_number(optarg, 0, 86400, options.time_limit)) {
                    std::fprintf(stderr, "filemgr: the time limit is a number of seconds from 0 to 86400\n");
                    return Parsed::wrong;
                }
                break;
            case 'j':
                // Zero is refused because job_count in main reads a value below 1 as no wish and
                // goes by the number of cores.
                if (!whole_number(optarg, 1, 256, options.jobs)) {
                    std::fprintf(stderr, "filemgr: the jobs are a number from 1 to 256\n");
                    return Parsed::wrong;
                }
                break;
            case 'N': options.only_new = true; break;
            case 'n': options.dry_run = true; break;
            case 's': options.show = true; break;
            case 'v': options.verbose = true; break;
            case 'd': options.naming = Naming::dos_names; break;
            // Help and version end the scan at once, so order matters: "-h -k 9" prints the help,
            // while "-k 9 -h" fails on the hotkey.
            case 'h': usage(stdout); return Parsed::help_shown;
            case 'V': std::printf("filemgr (Tagwright) %s\n", TAGWRIGHT_VERSION); return Parsed::help_shown;
            case ':':
                std::fprintf(stderr, "filemgr: %s needs a value\n", show_host(argv[optind - 1]).c_str());
                return Parsed::wrong;
            default:
                std::fprintf(stderr, "filemgr: unknown option %s\n", show_host(argv[optind - 1]).c_str());
                return Parsed::wrong;
        }
    }
    // optind now stands at the first argument that is no option; at argc there is none, so no area
    // was named.
    if (optind == argc) {
        usage(stderr);
        return Parsed::wrong;
    }
    if (argc - optind > 1) {
        std::fprintf(stderr, "filemgr: one file area at a time\n");
        return Parsed::wrong;
    }
    options.area = argv[optind];
    return Parsed::walk;
}

}  // namespace filemgr
