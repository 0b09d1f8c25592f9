// The document and package rows on real files made by the tools that make them:
// PDFs from Ghostscript and qpdf (cross-reference tables and streams,
// object streams, encryption with and without a user password), e-books and
// office documents zipped from XML with accented titles, Debian's own packages
// and ones built with dpkg-deb, RPMs from rpmbuild. Every expected value comes
// from another reader: pdfinfo, exiftool, dpkg-deb -f, rpm -qp --qf.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "tagwrite/documents/office_documents.h"
#include "tagwrite/documents/pdf.h"
#include "tagwrite/packages/packages.h"
#include "tests/tagwrite/describer_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using describer_fixtures::shell;
using describer_fixtures::tools_present;
using describer_fixtures::trimmed;
using test_support::TempDir;

// What an independent reader prints for a field ("Title:  X" lines), in UTF-8.
std::string field(const std::string& report, const std::string& name) {
    // Finds the first line that begins with name and returns what follows its colon without the
    // leading spaces. Only the start of the label is compared, so a short name can match a longer
    // label. A field that is absent and one that is empty both give an empty string, which the
    // tests for missing titles rely on.
    std::size_t at = 0;
    while ((at = report.find(name, at)) != std::string::npos) {
        // A hit in the middle of a line, such as the word Title inside another field's value, is
        // passed over.
        if (at == 0 || report[at - 1] == '\n') {
            std::size_t colon = report.find(':', at);
            std::size_t end = report.find('\n', colon);
            std::string value = report.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
            // For a value of nothing but spaces the search gives npos, and substr would throw on
            // it; the size gives an empty string instead.
            return value.substr(std::min(value.find_first_not_of(' '), value.size()));
        }
        at += name.size();
    }
    return "";
}

// UTF-8 in code page 437, by iconv.
std::string cp437(const TempDir& dir, const std::string& utf8) {
    // The text goes through a file and not the command line, so quotes, backslashes and brackets
    // in a title reach iconv untouched by the shell. A character that code page 437 lacks makes
    // iconv fail, and with it the calling test.
    test_support::write_file(dir / "utf8.txt", utf8);
    bool ok = false;
    std::string out = shell(dir.path(), "iconv -f UTF-8 -t CP437 utf8.txt", ok);
    EXPECT_TRUE(ok) << utf8;
    return out;
}

// Returns the full line from describe_pdf. The second text that it fills, the one without the "PDF
// Document" prefix, goes to title when the caller asks for it.
std::string pdf_line(const std::string& path, std::string* title = nullptr) {
    Text merged;
    Text line = describe_pdf(test_support::dos(path), merged);
    if (title) *title = std::string(merged.view());
    return std::string(line.view());
}

// pages stays the text the reader printed: "1" gives "1 page", "3" gives "3 pages".
std::string pages_part(const std::string& pages) { return pages + (pages == "1" ? " page" : " pages"); }

// ---- PDF -----------------------------------------------------------------------------

class PdfFiles : public ::testing::Test {
protected:
    // Every test works in a fresh folder of its own, and the commands run inside it, so plain file
    // names are enough.
    TempDir dir;
    void SetUp() override {
        if (!tools_present({"ps2pdf", "qpdf", "pdfinfo", "iconv"})) GTEST_SKIP() << "ghostscript, qpdf or poppler-utils missing";
    }
    // The assertion leaves this helper and not the test that called it; after a failed command the
    // test goes on and later checks fail as well.
    void make(const std::string& command) {
        bool ok = false;
        std::string out = shell(dir.path(), command, ok);
        ASSERT_TRUE(ok) << command << "\n" << out;
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. Files that
    // pdfinfo is meant to refuse must not come through here.
    std::string info(const std::string& name) {
        bool ok = false;
        std::string out = shell(dir.path(), "pdfinfo " + name, ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }
};

// Three pages with a title and author in Latin-1 (PDFDocEncoding), and one page without.
constexpr char titled_ps[] =
    "%!PS\n[ /Title (Caf\\351 Guide) /Author (Zo\\353 M\\374ller) /DOCINFO pdfmark\n"
    "/Helvetica findfont 12 scalefont setfont 72 720 moveto (One) show showpage\n"
    "72 720 moveto (Two) show showpage 72 720 moveto (Three) show showpage\n";
constexpr char untitled_ps[] = "%!PS\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (Only) show showpage\n";

// One document in four layouts: as Ghostscript wrote it, with object streams, unpacked again, and
// linearized. The title, author and page count must come out the same from each, with pdfinfo's
// reading of that same file as the measure.
TEST_F(PdfFiles, TitleAuthorAndPagesThroughTablesStreamsAndObjectStreams) {
    test_support::write_file(dir / "t.ps", titled_ps);
    make("ps2pdf t.ps table.pdf && qpdf --object-streams=generate table.pdf streams.pdf && "
         "qpdf --object-streams=disable --compress-streams=n streams.pdf plain.pdf && "
         "qpdf --linearize table.pdf linear.pdf");
    for (const char* name : {"table.pdf", "streams.pdf", "plain.pdf", "linear.pdf"}) {
        // pdfinfo prints UTF-8 while the describer answers in code page 437, so the title and
        // author are converted before they are compared.
        std::string report = info(name);
        std::string title = cp437(dir, field(report, "Title")), author = cp437(dir, field(report, "Author"));
        std::string pages = pages_part(field(report, "Pages"));
        std::string merged;
        // The line and the merged text differ only in the "PDF Document: " in front.
        EXPECT_EQ(pdf_line(dir / name, &merged), "PDF Document: " + title + " by " + author + " (" + pages + ")") << name;
        EXPECT_EQ(merged, title + " by " + author + " (" + pages + ")") << name;
    }
    // The cross-reference stream really is one.
    std::string streams = test_support::read_file(dir / "streams.pdf");
    EXPECT_NE(streams.find("/ObjStm"), std::string::npos);
    EXPECT_NE(streams.find("/XRef"), std::string::npos);
}

// Ghostscript calls a document without a title "Untitled" in its XMP packet,
// which stands when the information dictionary has no title; qpdf's copy of the
// pages alone keeps neither.
TEST_F(PdfFiles, WithoutATitleThePagesAlone) {
    if (!tools_present({"exiftool"})) GTEST_SKIP() << "exiftool missing";
    test_support::write_file(dir / "u.ps", untitled_ps);
    // The first file keeps Ghostscript's XMP packet. The second takes over its pages into an empty
    // document, and the third is the second with object streams.
    make("ps2pdf u.ps ghostscript.pdf && qpdf --empty --pages ghostscript.pdf -- untitled.pdf && "
         "qpdf --object-streams=generate untitled.pdf untitled-streams.pdf");
    bool ok = false;
    std::string xmp_title = trimmed(shell(dir.path(), "exiftool -s3 -XMP-dc:Title ghostscript.pdf", ok));
    // Makes sure of the starting point: with a title in the information dictionary the next check
    // would say nothing about the XMP title.
    ASSERT_EQ(field(info("ghostscript.pdf"), "Title"), "");
    EXPECT_EQ(pdf_line(dir / "ghostscript.pdf"), "PDF Document: " + cp437(dir, xmp_title) + " (1 page)");
    for (const char* name : {"untitled.pdf", "untitled-streams.pdf"}) {
        std::string report = info(name);
        ASSERT_EQ(field(report, "Title"), "") << report;
        // Neither source may hold a title here, or the pages alone would be the wrong expectation.
        ASSERT_EQ(trimmed(shell(dir.path(), std::string("exiftool -s3 -XMP-dc:Title ") + name, ok)), "");
        std::string merged;
        EXPECT_EQ(pdf_line(dir / name, &merged), "PDF Document (" + pages_part(field(report, "Pages")) + ")") << name;
        // Without a title the merged text is the page count alone, with no brackets around it.
        EXPECT_EQ(merged, "1 page");
    }
}

// Encrypted without a user password: the pages, not the enciphered title, also
// when the page tree stands in enciphered object streams (RC4, AES-128, AES-256).
// With a user password: nothing.
TEST_F(PdfFiles, EncryptedOnlyWhenItOpensWithoutAPassword) {
    // Each case encrypts the same t.pdf. pdfinfo first confirms that the file opens, or does not,
    // as the table says, and its page count then forms the expected line.
    test_support::write_file(dir / "t.ps", titled_ps);
    make("ps2pdf t.ps t.pdf");
    struct Case {
        const char* name;
        const char* make;  // the command that makes it from t.pdf
        bool opens;
    };
    // Newer qpdf versions may refuse to write RC4 files without this option.
    const std::string weak = "qpdf --allow-weak-crypto ";
    // The options end with the -- that closes the --encrypt group; the loop adds the input and
    // output names after it.
    const Case cases[] = {
        {"rc4-40.pdf", "--encrypt '' owner 40 --", true},
        {"rc4-128.pdf", "--encrypt '' owner 128 --use-aes=n --", true},
        {"aes-128.pdf", "--encrypt '' owner 128 --use-aes=y --", true},
        {"rc4-streams.pdf", "--object-streams=generate --encrypt '' owner 128 --use-aes=n --", true},
        {"aes-streams.pdf", "--object-streams=generate --encrypt '' owner 128 --use-aes=y --", true},
        {"aes-256.pdf", "--encrypt '' owner 256 --", true},
        {"aes-256-r5.pdf", "--encrypt '' owner 256 --force-R5 --", true},
        {"aes-256-streams.pdf", "--object-streams=generate --encrypt '' owner 256 --", true},
        {"aes-256-clear-xmp.pdf", "--object-streams=generate --encrypt '' owner 256 --cleartext-metadata --", true},
        {"password.pdf", "--encrypt secret owner 128 --", false},
        {"password-256.pdf", "--object-streams=generate --encrypt secret owner 256 --", false},
    };
    for (const Case& c : cases) {
        make(weak + c.make + " t.pdf " + c.name);
        bool ok = false;
        // Run directly and not through info(), since for the two files with a user password a
        // failing pdfinfo is the expected outcome.
        std::string report = shell(dir.path(), std::string("pdfinfo ") + c.name, ok);
        ASSERT_EQ(ok, c.opens) << c.name << "\n" << report;
        // Stays empty for a file that does not open, which is then the describer's whole answer.
        std::string expected;
        if (c.opens) {
            ASSERT_NE(field(report, "Encrypted").find("yes"), std::string::npos) << report;
            expected = "PDF Document (" + pages_part(field(report, "Pages")) + ")";
        }
        EXPECT_EQ(pdf_line(dir / c.name), expected) << c.name;
    }
    // Ghostscript's own encryption, without a user password.
    make("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOwnerPassword=owner -sUserPassword= -sOutputFile=gs.pdf t.ps");
    // A second writer's encryption, so that the describer is not tested against qpdf's files
    // alone.
    std::string report = info("gs.pdf");
    ASSERT_NE(field(report, "Encrypted").find("yes"), std::string::npos) << report;
    EXPECT_EQ(pdf_line(dir / "gs.pdf"), "PDF Document (" + pages_part(field(report, "Pages")) + ")");
}

// Escapes in literal strings: a backslash, brackets, an octal code.
TEST_F(PdfFiles, EscapedCharactersInTheTitle) {
    // Escaped twice, for C++ and for PostScript: four backslashes in the source are two in the
    // file and one in the title. \\351 reaches PostScript as the octal code for an accented e.
    test_support::write_file(dir / "e.ps",
                             "%!PS\n[ /Title (C:\\\\TEMP\\\\x \\(y\\) \\\\\\\\ \\351t\\351) /Author (A\\\\B) /DOCINFO pdfmark\n"
                             "showpage\n");
    make("ps2pdf e.ps e.pdf");
    std::string report = info("e.pdf");
    std::string title = cp437(dir, field(report, "Title")), author = cp437(dir, field(report, "Author"));
    // Pins what pdfinfo reads, so that a slip in the escaping above shows here and not as a fault
    // in the describer.
    ASSERT_EQ(field(report, "Title"), "C:\\TEMP\\x (y) \\\\ \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(pdf_line(dir / "e.pdf"), "PDF Document: " + title + " by " + author + " (1 page)");
}

// A file past 4 GB reads its head and tail, never the middle.
TEST_F(PdfFiles, SparseFilesReadOnlyTheirEnds) {
    test_support::write_file(dir / "t.ps", titled_ps);
    make("ps2pdf t.ps t.pdf");
    std::string pdf = test_support::read_file(dir / "t.pdf");
    std::string path = dir / "huge.pdf";
    // Keeps the first 1024 bytes of a real PDF, then stretches the file to 5 GiB. The added part
    // is a hole that reads as zeros and takes up almost no disk space, so the end of the file
    // holds no trailer to start from.
    test_support::write_file(path, pdf.substr(0, 1024));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(5ull << 30)), 0);
    // Taken after the file is made, so that reading t.pdf above does not count against the limit.
    unsigned long long before = test_support::bytes_read_so_far();
    EXPECT_EQ(pdf_line(path), "");
    EXPECT_LT(test_support::bytes_read_so_far() - before, 8u * 1024);
}

// ---- E-books and office documents ---------------------------------------------------------

class OfficeFiles : public ::testing::Test {
protected:
    // The helpers build an archive from member texts, ask exiftool for a field, and run the
    // describer, so each test can set the two readings side by side.
    TempDir dir;
    void SetUp() override {
        if (!tools_present({"zip", "exiftool", "iconv"})) GTEST_SKIP() << "zip or exiftool missing";
    }
    // A ZIP of the given members, the first stored (as e-books and ODF keep their mimetype).
    void zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
        // The members are laid out as real files in a folder named after the archive, which keeps
        // the archives of one test apart.
        std::string folder = dir / (name + ".d");
        std::string list;
        for (const auto& [member, bytes] : members) {
            std::filesystem::create_directories(std::filesystem::path(folder + "/" + member).parent_path());
            test_support::write_file(folder + "/" + member, bytes);
            // Compares addresses and not names, so just the first element of the list is left out,
            // the one that is stored separately.
            if (&member != &members.front().first) list += " '" + member + "'";
        }
        bool ok = false;
        // Two runs of zip: the first creates the archive with the first member uncompressed, the
        // second adds the others deflated. Every call passes at least two members, so the second
        // run always has something to add. Running inside the folder keeps its name out of the
        // member names.
        std::string out = shell(folder, "zip -X0 ../" + name + " '" + members.front().first + "' && zip -X9 ../" + name + list, ok);
        ASSERT_TRUE(ok) << out;
    }
    // -s3 prints the bare value without its label. A missing tag gives empty output, which the
    // test of untitled books uses.
    std::string exif(const std::string& name, const std::string& tag) {
        bool ok = false;
        std::string out = trimmed(shell(dir.path(), "exiftool -s3 -" + tag + " " + name, ok));
        EXPECT_TRUE(ok) << out;
        return out;
    }
    std::string line(const std::string& name, std::string* title = nullptr) {
        Text merged;
        Text found = describe_office_document(test_support::dos(dir / name), merged);
        if (title) *title = std::string(merged.view());
        return std::string(found.view());
    }
};

// Points to the package document. The tests must store it under this same path, OEBPS/content.opf,
// for the title to be found.
const std::string container =
    "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
    "</container>\n";

// The given elements stand between an identifier and a language, so the title is not the first
// element of the metadata.
std::string opf(const std::string& metadata) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
           "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">"
           "urn:x</dc:identifier>" + metadata + "<dc:language>fr</dc:language></metadata><manifest/><spine/></package>\n";
}

// Wraps the fields as an OpenDocument meta.xml; the prefixes meta: and dc: are declared here, so
// callers can use both.
std::string odf_meta(const std::string& fields) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "office:version=\"1.3\"><office:meta>" + fields + "</office:meta></office:document-meta>\n";
}

// Wraps the fields as docProps/core.xml. An empty argument gives a valid document that has no
// properties at all.
std::string core(const std::string& fields) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">" + fields +
           "</cp:coreProperties>\n";
}

const std::string content_types =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// Covers each kind once, with the variations in who counts as the author: the first of two
// creators, the initial creator before a later editor, the plain creator when there is no initial
// one, and none at all.
TEST_F(OfficeFiles, TitleAndFirstCreatorOfEachKind) {
    // The title mixes a numeric reference, a named entity and raw UTF-8; all three must be decoded
    // before the change to code page 437.
    zip("book.epub", {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", container},
                      {"OEBPS/content.opf", opf("<dc:title>Caf&#233; &amp; Cr\xC3\xA8me</dc:title>"
                                                "<dc:creator>Zo\xC3\xAB Bront\xC3\xAB</dc:creator><dc:creator>Second</dc:creator>")}});
    // Both kinds of creator are present, and the initial one is expected.
    zip("letter.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"},
                       {"meta.xml", odf_meta("<meta:initial-creator>Andr\xC3\xA9</meta:initial-creator>"
                                             "<dc:title>D\xC3\xA9j\xC3\xA0 vu</dc:title><dc:creator>Later Editor</dc:creator>")}});
    zip("sheet.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"meta.xml", odf_meta("<dc:title>Budget \xC3\x9C" "bersicht</dc:title><dc:creator>Editor</dc:creator>")}});
    // The literal is split after \xA9 because the e that follows would otherwise be read as one
    // more hexadecimal digit.
    zip("report.docx", {{"[Content_Types].xml", content_types},
                        {"docProps/core.xml", core("<dc:title>Ann\xC3\xA9" "e fiscale</dc:title><dc:creator>Fran\xC3\xA7ois</dc:creator>")}});
    zip("slides.pptx", {{"[Content_Types].xml", content_types}, {"docProps/core.xml", core("<dc:title>Na\xC3\xAFve</dc:title>")}});

    // exiftool joins both creators with a comma, so its answer cannot serve as the expected author
    // and the first name is written out below.
    EXPECT_EQ(exif("book.epub", "Creator"), "Zo\xC3\xAB Bront\xC3\xAB, Second");  // the first of them is taken
    std::string title;
    EXPECT_EQ(line("book.epub", &title), "E-Book: " + cp437(dir, exif("book.epub", "Title")) + " by " +
                                             cp437(dir, "Zo\xC3\xAB Bront\xC3\xAB"));
    EXPECT_EQ("E-Book: " + title, line("book.epub"));
    EXPECT_EQ(line("letter.odt"), "Document: " + cp437(dir, exif("letter.odt", "Title")) + " by " +
                                      cp437(dir, exif("letter.odt", "Initial-creator")));
    EXPECT_EQ(line("sheet.ods"), "Document: " + cp437(dir, exif("sheet.ods", "Title")) + " by " +
                                     cp437(dir, exif("sheet.ods", "Creator")));
    EXPECT_EQ(line("report.docx"), "Document: " + cp437(dir, exif("report.docx", "Title")) + " by " +
                                       cp437(dir, exif("report.docx", "Creator")));
    // With no creator the line ends after the title, without " by ".
    EXPECT_EQ(line("slides.pptx"), "Document: " + cp437(dir, exif("slides.pptx", "Title")));
}

// An author alone is not enough: without a title the describer gives an empty line. The three
// archives lack the title in different ways: a missing element, a missing meta.xml and empty core
// properties.
TEST_F(OfficeFiles, NoTitleOrNoSuchDocumentGivesNothing) {
    zip("untitled.epub", {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", container},
                          {"OEBPS/content.opf", opf("<dc:creator>Someone</dc:creator>")}});
    zip("nometa.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}});
    zip("plain.docx", {{"[Content_Types].xml", content_types}, {"docProps/core.xml", core("")}});
    EXPECT_EQ(exif("untitled.epub", "Title"), "");
    for (const char* name : {"untitled.epub", "nometa.odt", "plain.docx"}) EXPECT_EQ(line(name), "") << name;
    // A document under another row's extension, and bytes that are no ZIP.
    std::filesystem::copy_file(dir / "plain.docx", dir / "plain.epub");
    test_support::write_file(dir / "fake.odt", "GIF89a not a zip at all");
    EXPECT_EQ(line("plain.epub"), "");
    EXPECT_EQ(line("fake.odt"), "");
}

// ---- Packages --------------------------------------------------------------------------------

// The description as the row gives it, from the fields another reader printed.
// Each part of line 1 is cut at 60 characters.
std::string wrapped(const std::string& name, const std::string& version, const std::string& synopsis,
                    const std::string& paragraph) {
    // Cuts first and trims afterwards, so a cut that falls just behind a word leaves no space at
    // the end.
    auto part = [](std::string text) {
        text = text.substr(0, 60);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    // The first line is built here and counts towards the limit of ten lines; without a synopsis
    // the dash is left out too. The paragraph is then wrapped at 45 characters.
    std::string out = part(name) + " " + part(version) + (synopsis.empty() ? "" : " - " + part(synopsis)), line;
    int lines = 1;
    std::istringstream words(paragraph);
    for (std::string word; words >> word && lines < 10;) {
        while (word.size() > 45) {  // cut into pieces of 45
            // The comma expressions keep all three steps under the one condition. The words
            // collected so far must go out before the pieces of the long word, or the order would
            // change.
            if (!line.empty() && lines < 10) out += "\r\n" + line, ++lines, line.clear();
            if (lines < 10) out += "\r\n" + word.substr(0, 45), ++lines;
            word = word.substr(45);
        }
        // The 1 is the space between them: 40 characters and a word of 4 make 45 and stay
        // together, while a word of 5 starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > 45) out += "\r\n" + line, ++lines, line.clear();
        if (lines >= 10) break;
        line += (line.empty() ? "" : " ") + word;
    }
    // The last words are still waiting in line when the paragraph ends before the tenth line.
    if (!line.empty() && lines < 10) out += "\r\n" + line;
    return out;
}

// The first paragraph of dpkg-deb's Description field: the lines after the
// synopsis up to " .".
std::string deb_paragraph(const std::string& description) {
    // The first line read is the synopsis and is dropped. The lines keep their leading space,
    // which does no harm because wrapped() splits at white space. A description of one line gives
    // an empty paragraph.
    std::istringstream lines(description);
    std::string line, paragraph;
    std::getline(lines, line);
    while (std::getline(lines, line) && line != " .") paragraph += line + "\n";
    return paragraph;
}

class PackageFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string run(const std::string& command) {
        bool ok = false;
        std::string out = shell(dir.path(), command, ok);
        EXPECT_TRUE(ok) << command << "\n" << out;
        return out;
    }
    // Asks dpkg-deb for one field at a time, which prints the value without its label. The result
    // is still UTF-8; a caller with accented text converts it.
    std::string expected_deb(const std::string& path) {
        std::string name = trimmed(run("dpkg-deb -f '" + path + "' Package"));
        std::string version = trimmed(run("dpkg-deb -f '" + path + "' Version"));
        std::string description = run("dpkg-deb -f '" + path + "' Description");
        std::string synopsis = description.substr(0, description.find('\n'));
        return wrapped(name, version, synopsis, deb_paragraph(description));
    }
};

TEST_F(PackageFiles, DebiansOwnPackages) {
    if (!tools_present({"dpkg-deb"})) GTEST_SKIP() << "dpkg-deb missing";
    std::vector<std::string> debs;
    // Takes at most twelve packages, in whatever order the folder lists them, so the selection
    // differs between machines.
    for (const auto& entry : std::filesystem::directory_iterator("/var/cache/apt/archives"))
        if (entry.path().extension() == ".deb" && debs.size() < 12) debs.push_back(entry.path());
    if (debs.empty()) GTEST_SKIP() << "no package in /var/cache/apt/archives";
    for (const std::string& deb : debs) {
        std::string description = describe_package(test_support::dos(deb));
        // Only ASCII descriptions compare here; accented ones below.
        std::string expected = expected_deb(deb);
        // char may be signed, and then an accented byte would be negative and pass as less than
        // 128; the cast prevents that.
        bool ascii = std::all_of(expected.begin(), expected.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
        if (ascii) {
            EXPECT_EQ(description, expected) << deb;
        }
    }
}

// Each compressor of the control member, and versions with an epoch: dpkg shows
// an epoch of zero as none.
TEST_F(PackageFiles, BuiltWithEachCompressor) {
    if (!tools_present({"dpkg-deb", "iconv"})) GTEST_SKIP() << "dpkg-deb missing";
    // Five characters over the line width, so wrapped() has to split it into 45 and 5.
    std::string long_word(50, 'x');
    // The accents stand in the synopsis, well under its 60 characters. expected_deb() wraps the
    // UTF-8 bytes before the conversion, so accents in the paragraph would count double there and
    // could move a line break.
    auto control = [&](const std::string& version) {
        return "Package: tw-sample\nVersion: " + version + "\nArchitecture: all\nMaintainer: Ren\xC3\xA9 <r@example.org>\n"
               "Description: na\xC3\xAFve caf\xC3\xA9 tools for a sample\n"
               " This package exists to be described. Its first paragraph runs over several\n"
               " lines and is wrapped anew at forty-five columns, with a word too long: " + long_word + "\n"
               " .\n The second paragraph is left out.\n";
    };
    struct Case {
        const char* compressor;  // and its level: xz -9 takes a 64 MiB dictionary
        const char* version;
    };
    // The first six vary the compressor with the version fixed; the last three vary the epoch,
    // with the expected text again taken from dpkg-deb.
    const Case cases[] = {{"gzip", "2:1.4-3"}, {"xz", "2:1.4-3"}, {"zstd", "2:1.4-3"}, {"none", "2:1.4-3"},
                          {"xz -z9", "2:1.4-3"}, {"zstd -z19", "2:1.4-3"},
                          {"xz", "0:0.9-1"}, {"zstd", "00:1.0"}, {"gzip", "10:1.0"}};
    std::filesystem::create_directories(dir / "pkg/DEBIAN");
    for (const Case& c : cases) {
        test_support::write_file(dir / "pkg/DEBIAN/control", control(c.version));
        // The name goes unquoted into the shell command, so the space in "xz -z9" becomes an
        // underscore: sample-xz_-z9-2:1.4-3.deb.
        std::string name = std::string("sample-") + c.compressor + "-" + c.version + ".deb";
        std::replace(name.begin(), name.end(), ' ', '_');
        run(std::string("dpkg-deb --root-owner-group -Z") + c.compressor + " --build pkg " + name);
        EXPECT_EQ(describe_package(test_support::dos(dir / name)), cp437(dir, expected_deb(dir / name))) << name;
    }
    std::filesystem::copy_file(dir / "sample-xz-2:1.4-3.deb", dir / "sample.rpm");
    std::filesystem::copy_file(dir / "sample-xz-2:1.4-3.deb", dir / "SAMPLE.DEB");
    // The contents are a good package, but the extension asks for the other kind, so the answer is
    // empty.
    EXPECT_EQ(describe_package(test_support::dos(dir / "sample.rpm")), "");
    EXPECT_NE(describe_package(test_support::dos(dir / "SAMPLE.DEB")), "");
}

TEST_F(PackageFiles, RpmBuiltWithRpmbuild) {
    if (!tools_present({"rpmbuild", "rpm"})) GTEST_SKIP() << "rpm missing";
    // The release is 7, but the expected line is built from the version alone: "tw-sample 3.2.1 -
    // Sample package for describing".
    std::string spec =
        "Name: tw-sample\nVersion: 3.2.1\nRelease: 7\nSummary: Sample package for describing\nLicense: MIT\n"
        "BuildArch: noarch\n%description\nThis RPM exists to be described; its first paragraph is wrapped at\n"
        "forty-five columns.\n\nThe second paragraph is left out.\n%files\n";
    test_support::write_file(dir / "sample.spec", spec);
    // Setting _topdir puts rpmbuild's working folders inside the temporary folder instead of the
    // user's home.
    run("rpmbuild --quiet --define '_topdir " + dir.path() + "/rpm' -bb sample.spec");
    // One package is built, so ls prints a single path, relative to the temporary folder.
    std::string rpm = trimmed(run("ls rpm/RPMS/noarch/*.rpm"));
    std::string path = dir / rpm;
    // The doubled backslashes leave \n for rpm to expand, which puts each field on its own line
    // for the getline calls below.
    std::string fields = run("rpm -qp --qf '%{NAME}\\n%{VERSION}\\n%{SUMMARY}\\n' " + rpm);
    std::string description = run("rpm -qp --qf '%{DESCRIPTION}' " + rpm);
    std::istringstream lines(fields);
    std::string name, version, summary;
    std::getline(lines, name);
    std::getline(lines, version);
    std::getline(lines, summary);
    // The first paragraph ends at the blank line; wrapped() treats the single line breaks inside
    // it as spaces.
    EXPECT_EQ(describe_package(test_support::dos(path)),
              wrapped(name, version, summary, description.substr(0, description.find("\n\n"))));
    // Under the other kind's extension it is not what its name says; the letter case does not count.
    std::filesystem::copy_file(path, dir / "sample.deb");
    std::filesystem::copy_file(path, dir / "SAMPLE.RPM");
    EXPECT_EQ(describe_package(test_support::dos(dir / "sample.deb")), "");
    EXPECT_EQ(describe_package(test_support::dos(dir / "SAMPLE.RPM")), describe_package(test_support::dos(path)));
}

TEST_F(PackageFiles, OtherFilesAndSparseOnes) {
    // The archive signature is right, but the text after it does not have the form of a member
    // header.
    test_support::write_file(dir / "fake.deb", "!<arch>\nnot an ar member header at all........................");
    test_support::write_file(dir / "fake.rpm", "GIF89a");
    EXPECT_EQ(describe_package(test_support::dos(dir / "fake.deb")), "");
    EXPECT_EQ(describe_package(test_support::dos(dir / "fake.rpm")), "");

    // 5 GB files: a package whose control member claims it all, an e-book whose
    // end record is missing. Each reads a few kilobytes.
    auto sparse = [&](const std::string& name, const std::string& head) {
        // Writes the real head first and then extends the file with a hole, as in the PDF test.
        // The lambda returns a path, so it checks with EXPECT.
        test_support::write_file(dir / name, head);
        EXPECT_EQ(truncate((dir / name).c_str(), static_cast<off_t>(5ull << 30)), 0);
        return test_support::dos(dir / name);
    };
    // An ar member header is 60 bytes: fields of 16, 12, 6, 6, 8 and 10 characters and a two-byte
    // end mark. The 61st is for the terminator that snprintf writes and that is left out below.
    char member[61];
    std::snprintf(member, sizeof member, "%-16s%-12s%-6s%-6s%-8s%-10llu`\n", "control.tar.xz", "0", "0", "0", "100644",
                  (5ull << 30) - 200);
    // The head is 8 + 60 + 4 + 60 = 132 bytes, so a member of 5 GiB less 200 still ends inside the
    // file. The size is therefore possible, and a describer that trusted it would read gigabytes.
    Text deb = sparse("huge.deb", "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n" + std::string(member, 60));
    Text book = sparse("huge.epub", std::string("PK\3\4", 4) + std::string(26, '\0') + "mimetype");
    unsigned long long before = test_support::bytes_read_so_far();
    Text title;
    EXPECT_EQ(describe_package(deb), "");
    EXPECT_EQ(describe_office_document(book, title), "");
    // The limit holds for both calls together.
    EXPECT_LT(test_support::bytes_read_so_far() - before, 64u * 1024);
}

}  // namespace
