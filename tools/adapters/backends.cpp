#include "tools/adapters/backends.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "tools/adapters/archiver_run.h"
#include "tools/adapters/lsar_listing.h"
#include "tools/adapters/member_names.h"
#include "tools/adapters/rar_check.h"

namespace adapters {
namespace {

// How the archiver is told which member to extract: the words that follow the
// archive on its command line, and the member's name as the archive spells it
// (empty when no listing was read).
struct Member {
    std::vector<std::string> words;
    std::string name;
};
using Pick = std::optional<Member> (*)(const std::string& listing, std::string_view wanted);

// unzip (with -C, either case), nomarch (which shows and matches every name in
// small letters) and 7-Zip (with -ssc-, either case; a name without a folder
// matches only at the top) are asked for the name in small letters.
std::optional<Member> in_small_letters(const std::string&, std::string_view wanted) { return Member{{lower(wanted)}, ""}; }

// unace takes no names: it extracts every member, without its folder.
std::optional<Member> every_member(const std::string&, std::string_view) { return Member{}; }

std::optional<Member> as_arj_pattern(const std::string&, std::string_view wanted) {
    return Member{{arj_pattern(wanted)}, ""};
}

std::optional<Member> every_lha_spelling(const std::string& listing, std::string_view wanted) {
    return Member{lha_spellings(listing, wanted), ""};
}

std::optional<Member> first_lsar_file(const std::string& listing, std::string_view wanted) {
    for (const ListedEntry& entry : lsar_entries(listing))
        if (!entry.directory && !entry.link && equal_ignoring_case(entry.name, wanted))
            return Member{{std::to_string(entry.index)}, entry.name};
    return std::nullopt;
}

std::optional<Member> first_of(const std::vector<std::string>& entries) {
    if (entries.empty()) return std::nullopt;
    return Member{{entries[0]}, entries[0]};
}

std::optional<Member> first_rar_entry(const std::string& listing, std::string_view wanted) {
    return first_of(rar_entries(listing, wanted));
}


// Whether a file taken out is held against the CRC-32 the RAR headers keep.
enum class CrcCheck { none, rar_archives, always };

// How an archiver says that a name asked for is not in the archive, which is no
// fault in a run that asked for both descriptions: the start of its line, and
// the exit status it then ends with.
struct Unmatched {
    std::string_view line_start;
    int exit_code = 0;
};

// One Debian archiver. Each command line is the switches, the archive, then the
// members' words; "confirms" is the archiver's own word (in small letters, on
// standard output) that the files came out right. Every run is judged by its
// exit status and by what it wrote as well.
struct BackendRow {
    Backend backend;
    std::string_view program;
    std::string_view alternative;  // run when program is not installed
    std::string_view lister;       // lists the archive before the extraction; empty: no listing
    std::vector<std::string_view> list_switches;
    Pick pick;
    std::vector<std::string_view> extract_switches;
    std::string_view confirms;  // empty: the exit status alone
    Unmatched unmatched;        // empty line_start: any name not found is a fault
    bool retried_after_crash;
    CrcCheck crc_check;
};

const BackendRow backend_rows[] = {
    // -C matches names in either case; -j never makes a folder; -qq leaves only
    // complaints to be read.
    {Backend::unzip, "unzip", "", "", {}, in_small_letters, {"-qq", "-o", "-C", "-j"}, "", {"caution: filename not matched:", 11},
     false, CrcCheck::none},
    {Backend::nomarch, "nomarch", "", "", {}, in_small_letters, {}, "\tok", {}, false, CrcCheck::none},
    // -+ ignores ARJ_SW, -y answers every question, -i draws no indicator, -p
    // matches whole paths: only names at the top of the archive.
    {Backend::arj, "arj", "", "", {}, as_arj_pattern, {"e", "-+", "-y", "-i", "-p"}, " ok", {}, false, CrcCheck::none},
    // e: extract, i: ignore paths, q: quiet.
    {Backend::lhasa, "lhasa", "", "lhasa", {"l"}, every_lha_spelling, {"eiq"}, "", {}, false, CrcCheck::none},
    // unar now and then dies of a signal on the crushed method: one more try.
    // -D: no folder of the archive's name; -nr: archives inside stay packed; -i:
    // the member by its number in lsar's listing. unar can misread a solid RAR 5
    // archive without noticing.
    {Backend::unar, "unar", "", "lsar", {"-j"}, first_lsar_file, {"-o", ".", "-f", "-D", "-nr", "-i"}, "... ok.", {},
     true, CrcCheck::rar_archives},
    // unrar-free can report a damaged file as extracted.
    {Backend::unrar_free, "unrar-free", "", "unrar-free", {"-t"}, first_rar_entry, {"-x", "--extract-no-paths", "-f"},
     "all ok", {}, false, CrcCheck::always},
    // Debian's 7zip package names 7-Zip 7zz, and later releases 7z as well. It is
    // asked for the names themselves, so no listing of many members is read.
    // -ssc-: names in either case; -bd: no progress. A name it does not find
    // goes unmentioned.
    {Backend::sevenzip, "7zz", "7z", "", {}, in_small_letters, {"e", "-y", "-bd", "-ssc-", "--"}, "everything is ok", {},
     false, CrcCheck::none},
    // unace (ACE 1.x only) extracts every member; -y answers every question. A
    // run is taken only when it ended with status 0 and said nothing of a fault.
    {Backend::unace, "unace", "", "", {}, every_member, {"e", "-y"}, "", {}, false, CrcCheck::none},
};

// The archivers for each kind of archive, the fallback only when the first
// cannot read the archive at all.
struct KindRow {
    Kind kind;
    std::string_view suffix;
    Backend first;
    std::optional<Backend> fallback;
    bool rar5_goes_to_fallback_first;
};

const KindRow kind_rows[] = {
    {Kind::pkunzip, "zip", Backend::unzip, std::nullopt, false},
    // nomarch lacks the crushed and distilled methods.
    {Kind::pkunpak, "arc", Backend::nomarch, Backend::unar, false},
    {Kind::arj, "arj", Backend::arj, std::nullopt, false},
    {Kind::lha, "lzh", Backend::lhasa, std::nullopt, false},
    // unrar-free mistakes the older compression for the 2.9 one; unar misreads
    // solid RAR 5 archives.
    {Kind::rar, "rar", Backend::unar, Backend::unrar_free, true},
    {Kind::zoo, "zoo", Backend::unar, std::nullopt, false},
    {Kind::pak, "pak", Backend::nomarch, Backend::unar, false},
    {Kind::sevenzip, "7z", Backend::sevenzip, std::nullopt, false},
    {Kind::unace, "ace", Backend::unace, std::nullopt, false},
};

const BackendRow& row_of(Backend backend) {
    return *std::find_if(std::begin(backend_rows), std::end(backend_rows),
                         [backend](const BackendRow& row) { return row.backend == backend; });
}

const KindRow& row_of(Kind kind) {
    return *std::find_if(std::begin(kind_rows), std::end(kind_rows), [kind](const KindRow& row) { return row.kind == kind; });
}

bool mentions(const std::string& output, std::string_view word) {
    return !word.empty() && lower(output).find(word) != std::string::npos;
}

// "confirmed" is the backend's own word that the files came out right.
Verdict judge(const ToolRun& run, bool confirmed) {
    if (!run.ended) return Verdict::unreadable;
    std::string said = run.all();
    if (mentions(said, "crc") || mentions(said, "checksum")) return Verdict::damaged;
    if (run.exit_code != 0 || !confirmed) return Verdict::unreadable;
    // Warnings are left to the exit status: ARJ warns of a file made on another
    // system and still extracts it whole.
    for (std::string_view word :
         {"error", "fail", "unsupported", "corrupt", "unexpected end", "cannot", "can't", "bad ", "invalid"})
        if (mentions(said, word)) return Verdict::unreadable;
    return Verdict::extracted;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

// Takes out of what the run wrote the lines that only say a name asked for is
// not in the archive; when there were such lines and nothing else went wrong,
// the exit status they cause is none.
void forgive_unmatched(ToolRun& run, const Unmatched& unmatched, const std::vector<std::string>& words) {
    if (unmatched.line_start.empty()) return;
    bool any = false;
    for (std::string* text : {&run.out, &run.err}) {
        std::string kept;
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = std::min(text->find('\n', start), text->size());
            std::string line = trimmed(std::string_view(*text).substr(start, end - start));
            bool is_unmatched = lower(line).compare(0, unmatched.line_start.size(), unmatched.line_start) == 0 &&
                                std::find(words.begin(), words.end(), trimmed(std::string_view(line).substr(
                                                                          unmatched.line_start.size()))) != words.end();
            if (is_unmatched) any = true;
            else kept.append(*text, start, end - start + 1);
            start = end + 1;
        }
        *text = kept;
    }
    if (any && run.exit_code == unmatched.exit_code) run.exit_code = 0;
}

std::string installed(const BackendRow& row, std::string_view program) {
    if (program == row.program && !row.alternative.empty() && !program_exists(std::string(program)))
        return std::string(row.alternative);
    return std::string(program);
}

ToolRun run_row(const BackendRow& row, std::string_view program, const std::vector<std::string_view>& switches,
                const Job& job, const std::vector<std::string>& words) {
    std::vector<std::string> arguments(switches.begin(), switches.end());
    arguments.push_back(job.link);
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::string tool = installed(row, program);
    RunFor purpose = program == row.lister ? RunFor::listing : RunFor::extraction;
    ToolRun run = run_archiver(tool, arguments, job.out, job.scratch, purpose);
    if (run.crashed && row.retried_after_crash) run = run_archiver(tool, arguments, job.out, job.scratch, purpose);
    return run;
}

bool crc_checked(const BackendRow& row, const std::string& archive) {
    return row.crc_check == CrcCheck::always ||
           (row.crc_check == CrcCheck::rar_archives && rar_format(archive) != RarFormat::other);
}

}  // namespace

std::string_view archive_suffix(Kind kind) { return row_of(kind).suffix; }

std::vector<Backend> backends_for(Kind kind, const std::string& archive) {
    const KindRow& row = row_of(kind);
    if (!row.fallback) return {row.first};
    if (row.rar5_goes_to_fallback_first && rar_format(archive) == RarFormat::rar5) return {*row.fallback, row.first};
    return {row.first, *row.fallback};
}

Verdict extract_with(Backend backend, const Job& job, const std::vector<std::string_view>& names) {
    const BackendRow& row = row_of(backend);
    std::string listing;
    if (!row.lister.empty()) {
        ToolRun listed = run_row(row, row.lister, row.list_switches, job, {});
        if (!listed.ended) return Verdict::unreadable;
        listing = listed.out;
    }
    std::vector<std::string> words, members;
    for (std::string_view name : names) {
        // A name the listing lacks is not asked for; the others may still be there.
        if (std::optional<Member> member = row.pick(listing, name)) {
            words.insert(words.end(), member->words.begin(), member->words.end());
            members.push_back(member->name);
        }
    }
    if (members.empty()) return Verdict::unreadable;
    ToolRun run = run_row(row, row.program, row.extract_switches, job, words);
    forgive_unmatched(run, row.unmatched, words);
    Verdict verdict = judge(run, row.confirms.empty() || mentions(run.out, row.confirms));
    if (verdict != Verdict::extracted || !crc_checked(row, job.archive)) return verdict;
    for (const std::string& member : members)
        if (!matches_rar_crc(job.archive, member, job.out + "/" + member)) return Verdict::damaged;
    return verdict;
}

}  // namespace adapters
