// Where a walk's changes go when FILES.BBS is a symbolic link: through a link only
// to a file of the link's own owner (or through root's link), and only into the
// file the walk read at its start.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/filemgr/listing_write.h"

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

constexpr uid_t nobody = 65534;
constexpr uid_t creator = static_cast<uid_t>(-1);  // the link keeps the owner that made it
const std::string old_entry = "A.ZIP        old\r\n", new_entry = "A.ZIP        new\r\n";

// An area owned by an ordinary user, a listing of that user's in a shared folder
// beside it, and a file of root's alone in a folder of root's alone.
struct Area {
    TempDir root;
    std::string area = root / "area", listing = area + "/FILES.BBS";
    std::string secret = root / "private/secret", shared = root / "shared/LISTING", other = root / "shared/OTHER";

    Area() {
        std::filesystem::create_directories(area);
        std::filesystem::create_directories(root / "shared");
        std::filesystem::create_directory(root / "private");
        chmod((root / "private").c_str(), 0700);
        write_file(secret, "root only\n");
        chmod(secret.c_str(), 0600);
        for (const std::string& path : {shared, other}) write_file(path, old_entry);
        if (geteuid() == 0) {
            for (const std::string& path : {area, shared, other}) EXPECT_EQ(chown(path.c_str(), nobody, nobody), 0);
        }
    }

    void plain() { write_file(listing, old_entry); }
    void link_to(const std::string& target, uid_t owner) { link_at(listing, target, owner); }
    // As whoever can change the folder would: a new name renamed over FILES.BBS.
    void swap_in_link(const std::string& target, uid_t owner) {
        link_at(listing + ".new", target, owner);
        std::filesystem::rename(listing + ".new", listing);
    }
    void save_anew() {
        write_file(listing + ".new", old_entry);
        std::filesystem::rename(listing + ".new", listing);
    }

    // What every file a write might reach holds now.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> now;
        for (const std::string& path : {secret, shared, other}) now[path] = read_file(path);
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(listing))) now[listing] = read_file(listing);
        return now;
    }

private:
    static void link_at(const std::string& at, const std::string& target, uid_t owner) {
        std::filesystem::create_symlink(target, at);
        if (owner != creator) {
            EXPECT_EQ(lchown(at.c_str(), owner, owner), 0);
        }
    }
};

struct Case {
    const char* what;
    std::function<void(Area&)> at_start, mid_walk;
    std::function<std::string(const Area&)> written_into;  // nothing when the write is refused
    std::function<std::string(const Area&)> message;       // part of the refusal
};

std::string nothing(const Area&) { return ""; }

// Reads FILES.BBS as a walk's start does, lets the area change mid-walk, and
// writes A.ZIP's new description: only into the one file expected, else nothing.
void check(const Case& c) {
    SCOPED_TRACE(c.what);
    Area area;
    c.at_start(area);
    std::vector<filemgr::AreaFile> files(1);
    files[0].name = "A.ZIP";
    filemgr::ListingRead read = filemgr::read_listing(area.listing, files, nullptr);
    files[0].now = {"new"};
    files[0].imported = true;
    if (c.mid_walk) c.mid_walk(area);
    std::map<std::string, std::string> before = area.contents();
    bool refused_at_start = read.state != filemgr::FileState::plain && read.state != filemgr::FileState::missing;
    filemgr::WriteCounts counts;
    std::string error = read.why;
    bool written = !refused_at_start && filemgr::write_changes(area.listing, read.identity, files, nullptr, counts, error);

    std::string into = c.written_into(area);
    EXPECT_EQ(written, !into.empty()) << error;
    EXPECT_NE(error.find(c.message(area)), std::string::npos) << error;
    for (const auto& [path, bytes] : area.contents())
        EXPECT_EQ(bytes, path == into ? new_entry : before[path]) << path;
    if (!into.empty() && into != area.listing) {
        EXPECT_TRUE(std::filesystem::is_symlink(area.listing));
    }
}

std::string owner_refusal(const Area& area) {
    return "a symbolic link owned by nobody (uid 65534) to " + area.secret +
           ", which belongs to root (uid 0): filemgr follows a link only to a file of the link's own owner";
}

std::string identity_refusal(const Area&) { return "became a symbolic link to another file during the walk"; }

TEST(ListingLinks, ALinkIsFollowedOnlyWhenItsOwnerOwnsWhatItLeadsToOrIsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files other owners needs root";
    const Case cases[] = {
        {"a user's link to root's file, there from the start", [](Area& a) { a.link_to(a.secret, nobody); }, nullptr,
         nothing, owner_refusal},
        {"a user's link to root's file, swapped in mid-walk", [](Area& a) { a.plain(); },
         [](Area& a) { a.swap_in_link(a.secret, nobody); }, nothing, owner_refusal},
        {"a user's link to the user's own listing", [](Area& a) { a.link_to(a.shared, nobody); }, nullptr,
         [](const Area& a) { return a.shared; }, nothing},
        {"root's link to a user's listing", [](Area& a) { a.link_to(a.shared, 0); }, nullptr,
         [](const Area& a) { return a.shared; }, nothing},
    };
    for (const Case& c : cases) check(c);
}

TEST(ListingLinks, ALinkIsWrittenThroughOnlyIntoTheFileReadAtTheWalksStart) {
    const Case cases[] = {
        {"a link to another listing, swapped in mid-walk", [](Area& a) { a.plain(); },
         [](Area& a) { a.swap_in_link(a.other, creator); }, nothing, identity_refusal},
        {"a link where there was no FILES.BBS at the start", [](Area&) {},
         [](Area& a) { a.swap_in_link(a.other, creator); }, nothing, identity_refusal},
        {"the link read at the start, made anew to the same listing", [](Area& a) { a.link_to(a.shared, creator); },
         [](Area& a) { a.swap_in_link(a.shared, creator); }, [](const Area& a) { return a.shared; }, nothing},
        {"a plain FILES.BBS an editor saved anew mid-walk", [](Area& a) { a.plain(); }, [](Area& a) { a.save_anew(); },
         [](const Area& a) { return a.listing; }, nothing},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
