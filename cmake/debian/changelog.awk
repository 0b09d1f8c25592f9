# CHANGES in the form of a Debian changelog, the changelog.gz of a native
# package: each "VERSION (YYYY-MM-DD)" heading (over its line of dashes) starts
# an entry, each "- " item becomes a "  * " item and its indented lines follow it.
# Usage: awk -v package=NAME -v maintainer='NAME <ADDRESS>' -f changelog.awk CHANGES
function end_entry() {
    if (version == "") return
    cmd = "date -u -R -d " day
    if ((cmd | getline stamp) <= 0) fail("cannot read the date " day)
    close(cmd)
    printf "\n -- %s  %s\n", maintainer, stamp
}
function fail(why) { print "changelog.awk: CHANGES line " NR ": " why > "/dev/stderr"; failed = 1; exit 1 }

/^[0-9]+\.[0-9]+\.[0-9]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/ {
    end_entry()
    if (version != "") print ""
    version = $1
    day = substr($2, 2, 10)
    printf "%s (%s) unstable; urgency=medium\n\n", package, version
    next
}
/^[0-9]+\.[0-9]+\.[0-9]+/ { fail("a version heading needs its date: VERSION (YYYY-MM-DD)") }
version == "" || /^-+$/ || /^$/ { next }
/^- / { print "  * " substr($0, 3); next }
/^  / { print "    " substr($0, 3); next }
{ fail("neither an item (\"- \") nor its indented line") }
END { if (!failed) { if (version == "") fail("no version heading"); end_entry() } }
