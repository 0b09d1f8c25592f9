/*
 * Describes a PDF by its title, author and page count without reading the whole file. PdfFile
 * finds the last startxref, loads the cross-reference sections from the newest back, and then
 * fetches single objects on demand through them, either at a file offset or out of a decoded
 * object stream. Parser turns bytes in memory into Object values for all of this. An encrypted
 * file must first open with the empty password, which hands PdfFile the key, before the catalog is
 * looked up. Every read and lookup draws on limits shared by the whole file, so damaged or
 * circular structures end in an empty description.
 */
#include "tagwrite/documents/pdf.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "shared/path_helpers.h"
#include "tagwrite/documents/document_text.h"
#include "tagwrite/documents/pdf_security.h"
#include "tagwrite/documents/xml_fields.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_kind_helpers.h"
#include "tagwrite/host_unpack.h"
#include "tagwrite/merges.h"

namespace {

using namespace std::string_view_literals;

// ---- Bounds: what a PDF of any size costs ------------------------------------------

constexpr std::uint16_t header_search = 1024;  // "%PDF-" stands in the first kilobyte
constexpr std::uint16_t tail_search = 2048;    // "startxref" in the last two
// An object is first parsed from 4096 bytes and, when they end inside it, once more from up to 1
// MiB. What does not fit in the second read is given up.
constexpr std::size_t first_object_read = 4096, largest_object = 1u << 20;
constexpr std::size_t largest_stream = 4u << 20;  // packed or unpacked
// PdfFile::read charges this before it reads, and bytes read twice count twice. A request larger
// than what is left is refused whole, not shortened.
constexpr std::uint64_t read_budget = 16u << 20;  // every byte read from the file, in all
constexpr std::uint8_t most_sections = 64;        // cross-reference sections along /Prev
constexpr std::uint16_t most_subsections = 4096;
// Parser::object calls itself through arrays and dictionaries, so this bounds the stack. Depth 32
// is still read and depth 33 refused.
constexpr std::uint8_t deepest_nesting = 32;      // arrays and dictionaries in each other
constexpr std::uint8_t longest_reference_chain = 8;
// Counted over the life of one PdfFile and not per call. The lookups made for an object stream and
// for an indirect /Length count as well.
constexpr std::uint16_t most_object_lookups = 512;
constexpr std::uint8_t object_streams_kept = 4;

// ---- Objects -----------------------------------------------------------------------

struct Object {
    // none marks an Object nothing was parsed into; null is a value the file itself wrote.
    enum class Type : std::uint8_t { none, null, boolean, number, name, string, array, dictionary, reference };
    Type type = Type::none;
    // A boolean is kept here too, as 1 or 0, which is how /EncryptMetadata is tested later.
    std::int64_t integer = 0;  // a number's whole part; a reference's object number
    bool whole = true;         // a number without a fraction
    std::uint32_t generation = 0;
    std::string text;  // a name (without its slash) or a string's bytes
    std::vector<Object> items;
    std::vector<std::string> keys;  // a dictionary's, each with the value of the same index
    std::vector<Object> values;

    // A linear search in which the first of two equal keys wins. Objects other than dictionaries
    // have no keys and give null. The pointer lies inside this Object, so it ends when the Object
    // is changed or destroyed.
    const Object* get(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
    bool is(Type t) const { return type == t; }
};

bool white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// These end a word or name without any white space, as in /Type/Page or 12].
bool delimiter(char c) { return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%'; }
int hex_digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Reads objects from bytes in memory; a read that runs into the end fails, and
// the caller may try again with more bytes.
class Parser {
public:
    // Keeps only a view, so the bytes must outlive the parser and stay unchanged. The start
    // position may equal the size but not pass it, because word() takes a substring from there.
    explicit Parser(std::string_view bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

    std::size_t position() const { return at_; }
    // Looked at by callers only after a failure, since a word that merely touches the end of the
    // bytes sets it as well.
    bool ran_out() const { return ran_out_; }

    void skip_white() {
        while (at_ < bytes_.size()) {
            if (white(bytes_[at_])) {
                ++at_;
            } else if (bytes_[at_] == '%') {
                while (at_ < bytes_.size() && bytes_[at_] != '\r' && bytes_[at_] != '\n') ++at_;
            } else {
                return;
            }
        }
    }

    // A keyword or number as written ("obj", "12", "R").
    std::string_view word() {
        skip_white();
        std::size_t start = at_;
        while (at_ < bytes_.size() && !white(bytes_[at_]) && !delimiter(bytes_[at_])) ++at_;
        // A word that touches the end may go on in bytes not yet read: 12 could be the start of
        // 123. It is returned all the same, with the flag set.
        if (at_ == bytes_.size()) ran_out_ = true;
        return bytes_.substr(start, at_ - start);
    }

    bool unsigned_number(std::string_view word, std::uint64_t& value) {
        // Eighteen digits stay below 10 to the 18th, so the sum cannot overflow 64 bits. After a
        // stray character value holds the digits so far, so it counts only when the result is
        // true.
        if (word.empty() || word.size() > 18) return false;
        value = 0;
        for (char c : word) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return true;
    }

    // The first character decides the type. Pass a fresh Object, because names, strings, items and
    // keys are appended to whatever out already holds.
    bool object(Object& out, std::uint8_t depth = 0) {
        if (depth > deepest_nesting) return false;
        skip_white();
        if (at_ >= bytes_.size()) return fail_at_end();
        char c = bytes_[at_];
        if (c == '/') return name(out);
        if (c == '(') return literal_string(out);
        // Must stand before the test for a single "<", or each dictionary would be taken for a
        // hexadecimal string. A "<" that is the last byte goes to hex_string, which fails there as
        // having run out.
        if (c == '<' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '<') return dictionary(out, depth);
        if (c == '<') return hex_string(out);
        if (c == '[') return array(out, depth);
        std::string_view w = word();
        // An empty word means a delimiter such as ] or > stands where an object should begin.
        if (w.empty()) return false;
        if (w == "true" || w == "false") {
            out.type = Object::Type::boolean;
            out.integer = w == "true";
            return true;
        }
        if (w == "null") {
            out.type = Object::Type::null;
            return true;
        }
        if (!number(w, out)) return false;
        // "N G R" is a reference: look ahead, and go back when it is not one.
        std::size_t after = at_;
        std::uint64_t generation = 0;
        // For "12 0 R" the number 12 stays in integer as the object number and 0 becomes the
        // generation. In "[12 0 5]" the third word is not R, so the position returns to just
        // behind 12 and 0 and 5 are read as items of their own.
        if (out.whole && out.integer >= 0 && unsigned_number(word(), generation) && word() == "R") {
            out.type = Object::Type::reference;
            out.generation = static_cast<std::uint32_t>(generation);
        } else {
            at_ = after;
        }
        ran_out_ = false;
        return true;
    }

private:
    bool fail_at_end() {
        ran_out_ = true;
        return false;
    }

    bool number(std::string_view w, Object& out) {
        out.type = Object::Type::number;
        std::size_t i = 0;
        bool negative = false;
        if (w[0] == '+' || w[0] == '-') {
            negative = w[0] == '-';
            i = 1;
        }
        std::int64_t value = 0;
        bool digits = false;
        for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
            digits = true;
            // No digit is added once the value has reached 2 to the 53rd, which keeps it near
            // 9.0e16 at most and clear of signed overflow. The remaining digits are still passed
            // over, so the word counts as a number though its value is no longer exact.
            if (value < (std::int64_t{1} << 53)) value = value * 10 + (w[i] - '0');
        }
        if (i < w.size() && w[i] == '.') {
            // The fraction is read past and dropped: -3.75 gives integer -3 with whole false, and
            // 12. is not whole either. whole_number then refuses both.
            out.whole = false;
            for (++i; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) digits = true;
        }
        out.integer = negative ? -value : value;
        // At least one digit is required and nothing may follow, so "-", "." and "12ab" are no
        // numbers.
        return digits && i == w.size();
    }

    bool name(Object& out) {
        out.type = Object::Type::name;
        ++at_;
        while (at_ < bytes_.size() && !white(bytes_[at_]) && !delimiter(bytes_[at_])) {
            char c = bytes_[at_++];
            // "#" and two hexadecimal digits stand for one byte: /A#42 becomes AB, since 4 * 16 +
            // 2 is 66. A "#" without two such digits stays as it is.
            if (c == '#' && at_ + 1 < bytes_.size() && hex_digit(bytes_[at_]) >= 0 && hex_digit(bytes_[at_ + 1]) >= 0) {
                c = static_cast<char>(hex_digit(bytes_[at_]) * 16 + hex_digit(bytes_[at_ + 1]));
                at_ += 2;
            }
            out.text.push_back(c);
        }
        // A name that touches the end fails, because /Len might be the cut beginning of /Length.
        return at_ < bytes_.size() || fail_at_end();
    }

    bool literal_string(Object& out) {
        out.type = Object::Type::string;
        // Balanced parentheses inside a string need no backslash. For (a(b)c) the count goes 1, 2,
        // 1, 0; the inner ")" lowers it in the condition below and is then kept as text, and only
        // the one that reaches 0 ends the string.
        int open = 1;
        for (++at_; at_ < bytes_.size(); ++at_) {
            char c = bytes_[at_];
            if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                ++at_;
                return true;
            } else if (c == '\\') {
                if (++at_ >= bytes_.size()) break;
                char e = bytes_[at_];
                // Pairs: the character behind the backslash at each even index, the byte it stands
                // for right after it. A match at an odd index is the byte itself and not an escape
                // letter, hence the test for an even position.
                static constexpr std::string_view escapes = "n\nr\rt\tb\bf\f(())\\\\";
                std::size_t found = escapes.find(e);
                if (e >= '0' && e <= '7') {
                    int value = 0;
                    // One to three octal digits make a byte: \101 gives 65, the letter A. Values
                    // above 255 keep their low eight bits.
                    for (int k = 0; k < 3 && at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '7'; ++k)
                        value = value * 8 + (bytes_[at_++] - '0');
                    // The digits left the position one past the last of them, and the outer loop
                    // steps once more; without this the next character would be lost.
                    --at_;
                    c = static_cast<char>(value);
                } else if (e == '\r') {  // a line end after a backslash is no character
                    if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') ++at_;
                    continue;
                } else if (e == '\n') {
                    continue;
                } else if (found != std::string_view::npos && found % 2 == 0) {
                    c = escapes[found + 1];
                } else {
                    // A backslash before any other character is dropped and the character kept.
                    c = e;
                }
            } else if (c == '\r') {  // any line end in a string is LF
                if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') ++at_;
                c = '\n';
            }
            out.text.push_back(c);
        }
        return fail_at_end();
    }

    bool hex_string(Object& out) {
        out.type = Object::Type::string;
        int high = -1;
        for (++at_; at_ < bytes_.size(); ++at_) {
            char c = bytes_[at_];
            if (c == '>') {
                // An odd number of digits counts as if a 0 followed: <48656> gives the bytes 48,
                // 65 and 60 in hexadecimal.
                if (high >= 0) out.text.push_back(static_cast<char>(high * 16));
                ++at_;
                return true;
            }
            int digit = hex_digit(c);
            if (digit < 0) {
                if (white(c)) continue;
                // White space between digits is allowed; anything else spoils the string.
                return false;
            }
            if (high < 0) {
                high = digit;
            } else {
                out.text.push_back(static_cast<char>(high * 16 + digit));
                high = -1;
            }
        }
        return fail_at_end();
    }

    bool array(Object& out, std::uint8_t depth) {
        out.type = Object::Type::array;
        ++at_;
        for (;;) {
            skip_white();
            if (at_ >= bytes_.size()) return fail_at_end();
            if (bytes_[at_] == ']') {
                ++at_;
                return true;
            }
            Object item;
            // One bad item fails the whole array, as one bad key or value fails a dictionary.
            if (!object(item, static_cast<std::uint8_t>(depth + 1))) return false;
            out.items.push_back(std::move(item));
        }
    }

    bool dictionary(Object& out, std::uint8_t depth) {
        out.type = Object::Type::dictionary;
        at_ += 2;
        for (;;) {
            skip_white();
            // Two bytes are needed to see ">>", so a single byte left over counts as having run
            // out.
            if (at_ + 1 >= bytes_.size()) return fail_at_end();
            if (bytes_[at_] == '>' && bytes_[at_ + 1] == '>') {
                at_ += 2;
                return true;
            }
            Object key, value;
            if (bytes_[at_] != '/' || !name(key) || !object(value, static_cast<std::uint8_t>(depth + 1))) return false;
            // Both lists grow together and only after key and value were read, which keeps their
            // indexes in step for get().
            out.keys.push_back(std::move(key.text));
            out.values.push_back(std::move(value));
        }
    }

    std::string_view bytes_;
    std::size_t at_;
    bool ran_out_ = false;
};

// The number a whole, non-negative number object holds.
bool whole_number(const Object* object, std::uint64_t& value) {
    // Accepts null, so the result of get() can be passed straight in. On false value is untouched,
    // which lets callers set a default beforehand.
    if (!object || !object->is(Object::Type::number) || !object->whole || object->integer < 0) return false;
    value = static_cast<std::uint64_t>(object->integer);
    return true;
}

// ---- The file ----------------------------------------------------------------------

struct Location {
    // The last two kinds that carry no place differ in locate: free lets the search go on to an
    // older section, while absent ends it.
    enum class Kind : std::uint8_t { absent, free, at_offset, in_stream } kind = Kind::absent;
    std::uint64_t offset = 0;  // at_offset: where "N G obj" begins; in_stream: the stream's object number
    std::uint32_t index = 0;   // in_stream: the object's index in it
};

// One cross-reference section: a table's subsections, or a stream's entries.
struct Section {
    // Only the place of the entries in the file is kept. in_table reads the one entry it needs, so
    // a table with many thousands of objects costs little to load.
    struct Subsection {
        std::uint64_t first, count, entries_at;
    };
    std::vector<Subsection> table;
    std::string stream;  // a cross-reference stream's decoded rows
    std::uint8_t widths[3] = {};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // (first, count) in the stream's order
};

// Owns the file handle and everything loaded from it. open() must have succeeded before the
// trailer or any object is asked for, and for an encrypted file decipher_with must come before
// objects that lie in enciphered object streams.
class PdfFile {
public:
    explicit PdfFile(const Text& path) : file_(platform::open_read(path)) {
        if (file_ != platform::no_file) size_ = platform::file_size(file_);
    }
    ~PdfFile() {
        if (file_ != platform::no_file) platform::file_close(file_);
    }
    // A copy would close the same handle a second time.
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    bool open() {
        if (file_ == platform::no_file || size_ < 16) return false;
        std::string head;
        if (!read(0, header_search, head) || head.find("%PDF-") == std::string::npos) return false;
        std::string tail;
        std::uint64_t tail_start = size_ > tail_search ? size_ - tail_search : 0;
        if (!read(tail_start, static_cast<std::size_t>(size_ - tail_start), tail)) return false;
        // A file that was updated by appending has several of these; the last one leads to the
        // newest section. The 9 below is the length of the word.
        std::size_t mark = tail.rfind("startxref");
        if (mark == std::string::npos) return false;
        Parser parser(tail, mark + 9);
        std::uint64_t offset = 0;
        if (!parser.unsigned_number(parser.word(), offset)) return false;
        return load_sections(offset);
    }

    const Object& trailer() const { return trailer_; }

    // The object a reference names, references followed; a direct object is itself.
    bool resolve(const Object* object, Object& out) {
        // A null pointer, which get() gives for a missing key, fails at once. The eighth pass must
        // find a direct object, so at most seven references are followed, and references in a
        // circle end here.
        for (std::uint8_t hop = 0; object && hop < longest_reference_chain; ++hop) {
            if (!object->is(Object::Type::reference)) {
                // After the first hop object points at out itself, and there is nothing left to
                // copy.
                if (object != &out) out = *object;
                return true;
            }
            Object found;
            if (!object_numbered(static_cast<std::uint64_t>(object->integer), found)) return false;
            out = std::move(found);
            object = &out;
        }
        return false;
    }

    // The object numbered number, and where its stream's data begins (at_offset only).
    bool object_numbered(std::uint64_t number, Object& out, std::uint64_t* stream_at = nullptr,
                         bool* in_object_stream = nullptr) {
        // Nested lookups count too. An object stream whose /Length refers to an object inside that
        // same stream would otherwise send object_stream and resolve round without end.
        if (++lookups_ > most_object_lookups) return false;
        Location where = locate(number);
        if (in_object_stream) *in_object_stream = where.kind == Location::Kind::in_stream;
        if (where.kind == Location::Kind::at_offset) return object_at(where.offset, number, out, stream_at);
        // A stream cannot be stored inside an object stream, so a caller that wants stream data is
        // refused here. This also keeps object_stream from looking for one object stream inside
        // another.
        if (where.kind != Location::Kind::in_stream || stream_at) return false;
        const ObjectStream* stream = object_stream(where.offset);
        return stream && object_in_stream(*stream, where.index, number, out);
    }

    // An encrypted file's object streams are deciphered with this key before they are decoded.
    void decipher_with(StreamCipher cipher, std::string key) {
        cipher_ = cipher;
        key_ = std::move(key);
    }

    // A stream object's data, decoded; false for a filter this does not read.
    // An encrypted file's stream is deciphered first with its object's key.
    bool stream_data(const Object& dictionary, std::uint64_t data_at, std::string& out,
                     const std::uint64_t* deciphered_as = nullptr) {
        Object length;
        std::uint64_t packed_size = 0;
        // /Length is often a reference, because a writer may know the size only after the data.
        // The limit is checked before anything is read.
        if (!resolve(dictionary.get("Length"), length) || !whole_number(&length, packed_size) || packed_size > largest_stream)
            return false;
        std::string packed;
        if (!read(data_at, static_cast<std::size_t>(packed_size), packed) || packed.size() != packed_size) return false;
        // The objects in an object stream have generation 0, and so has the stream.
        if (deciphered_as && !deciphered_stream(cipher_, key_, *deciphered_as, 0, packed)) return false;
        return decoded(dictionary, packed, out);
    }

    bool encrypted() const { return trailer_.get("Encrypt") != nullptr; }

private:
    bool read(std::uint64_t position, std::size_t count, std::string& out) {
        out.clear();
        if (position >= size_) return false;
        // A count that passes the end of the file is cut, and the shorter read still succeeds. A
        // caller that needs an exact size compares it afterwards, as stream_data does.
        if (count > size_ - position) count = static_cast<std::size_t>(size_ - position);
        // spent_ never passes the budget, because it grows only behind this test; the subtraction
        // therefore cannot wrap.
        if (count > read_budget - spent_) return false;
        spent_ += count;
        out.resize(count);
        std::size_t done = 0;
        if (!platform::file_seek(file_, position)) return false;
        while (done < count) {
            // file_read is given a 16-bit count, so the data comes in pieces of at most 32768
            // bytes: 100000 bytes take three full pieces and one of 1696.
            auto piece = static_cast<std::uint16_t>(count - done > 0x8000 ? 0x8000 : count - done);
            std::int32_t got = platform::file_read(file_, out.data() + done, piece);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        // Cuts the zero bytes that resize put in for data that did not arrive.
        out.resize(done);
        return done == count;
    }

    // Filters: none, or FlateDecode with or without a PNG predictor.
    bool decoded(const Object& dictionary, const std::string& packed, std::string& out) {
        const Object* filter = dictionary.get("Filter");
        const Object* parameters = dictionary.get("DecodeParms");
        // An array of one filter means the same as the filter alone. A longer chain stays an array
        // and is refused by the test for a name below.
        if (filter && filter->is(Object::Type::array) && filter->items.size() == 1) filter = &filter->items[0];
        if (parameters && parameters->is(Object::Type::array) && parameters->items.size() == 1) parameters = &parameters->items[0];
        if (!filter) {
            out = packed;
            return true;
        }
        if (!filter->is(Object::Type::name) || (filter->text != "FlateDecode" && filter->text != "Fl")) return false;
        if (!unpack_whole(Packing::zlib, packed, largest_stream, out)) return false;
        // Both are the values the PDF format gives when the entry is missing; an entry that is
        // there but is no whole number refuses the stream.
        std::uint64_t predictor = 1, columns = 1;
        if (parameters && parameters->is(Object::Type::dictionary)) {
            if (parameters->get("Predictor") && !whole_number(parameters->get("Predictor"), predictor)) return false;
            if (parameters->get("Columns") && !whole_number(parameters->get("Columns"), columns)) return false;
        }
        if (predictor == 1) return true;
        // 10 and above are taken as PNG prediction, whichever number it is, since each row names
        // its own filter in its first byte. The TIFF predictor, 2, is not read.
        if (predictor < 10 || columns == 0 || columns > 4096) return false;
        return png_unpredicted(static_cast<std::size_t>(columns), out);
    }

    // Rows of a filter type byte and columns bytes, one byte a pixel.
    static bool png_unpredicted(std::size_t columns, std::string& data) {
        std::size_t row = columns + 1;
        // With 5 columns a row takes 6 bytes, so 60 bytes are 10 rows and leave 50 bytes of
        // output. A remainder means the columns do not fit the data.
        if (data.size() % row != 0) return false;
        std::string out(data.size() / row * columns, '\0');
        // The row above the first one counts as zeros.
        std::vector<std::uint8_t> previous(columns, 0);
        for (std::size_t r = 0; r * row < data.size(); ++r) {
            auto type = static_cast<std::uint8_t>(data[r * row]);
            for (std::size_t i = 0; i < columns; ++i) {
                auto x = static_cast<std::uint8_t>(data[r * row + 1 + i]);
                std::uint8_t left = i ? static_cast<std::uint8_t>(out[r * columns + i - 1]) : 0;
                std::uint8_t up = previous[i], corner = i ? previous[i - 1] : 0;
                // The Paeth choice takes the neighbour nearest to left + up - corner, ties going
                // to left, then up. Left 10, up 20 and corner 12 give p = 18 with distances 8, 2
                // and 6, so up is taken.
                int p = left + up - corner, pa = p > left ? p - left : left - p, pb = p > up ? p - up : up - p,
                    pc = p > corner ? p - corner : corner - p;
                std::uint8_t paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
                // The average is formed in int: left 200 and up 100 give 150, where a sum in one
                // byte would have wrapped to 44 and given 22.
                std::uint8_t add = type == 0 ? 0 : type == 1 ? left : type == 2 ? up : type == 3 ? (left + up) / 2 : type == 4 ? paeth : 0;
                if (type > 4) return false;
                // The sum is meant modulo 256: 250 and 10 give 4.
                out[r * columns + i] = static_cast<char>(x + add);
            }
            for (std::size_t i = 0; i < columns; ++i) previous[i] = static_cast<std::uint8_t>(out[r * columns + i]);
        }
        data = std::move(out);
        return true;
    }

    // "N G obj" at offset, then the object; stream_at is set behind "stream".
    bool object_at(std::uint64_t offset, std::uint64_t number, Object& out, std::uint64_t* stream_at) {
        for (std::size_t want = first_object_read;; want = largest_object) {
            std::string bytes;
            read(offset, want, bytes);
            if (bytes.empty()) return false;
            Parser parser(bytes);
            std::uint64_t found = 0, generation = 0;
            Object object;
            // The number in the file must be the one asked for, so an offset that leads to another
            // object is not believed. The generation is read but not compared.
            bool ok = parser.unsigned_number(parser.word(), found) && found == number &&
                      parser.unsigned_number(parser.word(), generation) && parser.word() == "obj" && parser.object(object);
            if (ok) {
                if (stream_at) {
                    if (parser.word() != "stream") return false;
                    std::size_t at = parser.position();
                    // The data begins behind CR LF, behind LF, or behind a CR with no LF after it.
                    // With no line end at all the stream is refused.
                    if (at < bytes.size() && bytes[at] == '\r') ++at;
                    if (at >= bytes.size() || bytes[at] != '\n') {
                        if (at == parser.position()) return false;
                    } else {
                        ++at;
                    }
                    *stream_at = offset + at;
                }
                out = std::move(object);
                return true;
            }
            // Only the first pass may repeat, and only when the parser ran out and the read was
            // full. A dictionary of 6000 bytes fails at 4096 and succeeds on the second pass; a
            // first read shorter than asked had already met the end of the file.
            if (!parser.ran_out() || want == largest_object || bytes.size() < want) return false;
        }
    }

    struct ObjectStream {
        std::uint64_t number = 0, count = 0, first = 0;  // its object number, /N and /First
        std::string bytes;
    };

    // The decoded object stream numbered number (the last few kept for the next lookups).
    const ObjectStream* object_stream(std::uint64_t number) {
        // The catalog, page tree and information dictionary often share one object stream, which
        // would otherwise be read and unpacked anew for each.
        for (const auto& kept : object_streams_)
            if (kept->number == number) return kept.get();
        Object dictionary;
        std::uint64_t data_at = 0;
        bool nested = false;
        // Held by pointer so that the address returned survives moves inside the vector. It ends
        // once four newer streams have pushed this one out, so callers use it at once and do not
        // store it.
        auto stream = std::make_unique<ObjectStream>();
        stream->number = number;
        if (!object_numbered(number, dictionary, &data_at, &nested) || nested) return nullptr;
        const Object* type = dictionary.get("Type");
        if (!type || type->text != "ObjStm" || !whole_number(dictionary.get("N"), stream->count) ||
            !whole_number(dictionary.get("First"), stream->first) ||
            !stream_data(dictionary, data_at, stream->bytes, &number) ||
            stream->first > stream->bytes.size())
            return nullptr;
        // The stream decoded longest ago goes, however recently it was used.
        if (object_streams_.size() >= object_streams_kept) object_streams_.erase(object_streams_.begin());
        object_streams_.push_back(std::move(stream));
        return object_streams_.back().get();
    }

    // The index-th object of the stream: its number and offset stand in pairs before /First.
    static bool object_in_stream(const ObjectStream& stream, std::uint32_t index, std::uint64_t number, Object& out) {
        if (index >= stream.count) return false;
        // Limited to the bytes before /First, so no number can be taken from the objects
        // themselves. With the pairs 11 0 12 25 and /First 11, index 1 finds object 12 at offset
        // 25 and its body at byte 36.
        Parser pairs(std::string_view(stream.bytes).substr(0, static_cast<std::size_t>(stream.first)));
        std::uint64_t found = 0, offset = 0;
        for (std::uint32_t i = 0; i <= index; ++i)
            if (!pairs.unsigned_number(pairs.word(), found) || !pairs.unsigned_number(pairs.word(), offset)) return false;
        // The pair must name the object asked for. The subtraction cannot wrap, because
        // object_stream refuses a /First beyond the decoded bytes.
        if (found != number || offset >= stream.bytes.size() - stream.first) return false;
        Parser body(stream.bytes, static_cast<std::size_t>(stream.first + offset));
        return body.object(out);
    }

    // Where the newest section that lists the object puts it. A free entry sends
    // the search on: a hybrid file's table marks what its stream holds as free.
    Location locate(std::uint64_t number) {
        for (const Section& section : sections_) {
            // Nothing in a Section names its form: a table leaves both the rows and the ranges
            // empty.
            Location found = section.stream.empty() && section.ranges.empty() ? in_table(section, number)
                                                                                : in_stream(section, number);
            // An entry that cannot be read gives absent and ends the search too, so a damaged
            // newer section does not bring back an outdated object.
            if (found.kind != Location::Kind::free) return found;
        }
        return {};
    }

    Location in_table(const Section& section, std::uint64_t number) {
        for (const Section::Subsection& sub : section.table) {
            // Comparing the difference avoids adding first and count, which might overflow.
            if (number < sub.first || number - sub.first >= sub.count) continue;
            std::string entry;
            // Object 12 in a subsection that begins at 10 has its entry 40 bytes in. Offset,
            // generation and letter fill 18 of the 20 bytes, so a last entry without its full line
            // end is still accepted.
            if (!read(sub.entries_at + (number - sub.first) * 20, 20, entry) || entry.size() < 18) return {};
            Parser parser(entry);
            std::uint64_t offset = 0, generation = 0;
            if (!parser.unsigned_number(parser.word(), offset) || !parser.unsigned_number(parser.word(), generation))
                return {};
            std::string_view kind = parser.word();
            if (kind == "n") return {Location::Kind::at_offset, offset};
            return kind == "f" ? Location{Location::Kind::free} : Location{};
        }
        return {Location::Kind::free};
    }

    static Location in_stream(const Section& section, std::uint64_t number) {
        // Counts the rows of the ranges passed over. With ranges (0, 3) and (10, 5) and widths 1,
        // 2, 1, object 12 is row 3 + 12 - 10 = 5 and begins at byte 20.
        std::uint64_t row = 0;
        std::size_t width = static_cast<std::size_t>(section.widths[0]) + section.widths[1] + section.widths[2];
        for (const auto& [first, count] : section.ranges) {
            if (number < first || number - first >= count) {
                row += count;
                continue;
            }
            // Both parts are held to the stream's size before they are multiplied by a width of at
            // most 24, so the product cannot wrap past the check that follows.
            if (width == 0 || row > section.stream.size() || number - first > section.stream.size()) return {};
            std::uint64_t at = (row + number - first) * width;
            if (at + width > section.stream.size()) return {};
            std::uint64_t fields[3] = {1, 0, 0};  // a type field of no width means type 1
            auto* p = reinterpret_cast<const std::uint8_t*>(section.stream.data()) + at;
            for (int f = 0; f < 3; ++f) {
                if (section.widths[f] == 0) continue;
                fields[f] = 0;
                // The high byte comes first: 01 2C in hexadecimal gives 300.
                for (std::uint8_t b = 0; b < section.widths[f]; ++b) fields[f] = fields[f] << 8 | *p++;
            }
            if (fields[0] == 1) return {Location::Kind::at_offset, fields[1]};
            if (fields[0] == 2) return {Location::Kind::in_stream, fields[1], static_cast<std::uint32_t>(fields[2])};
            // Type 0 is a free entry, and types not known here are treated alike, so an older
            // section may still supply the object.
            return {Location::Kind::free};
        }
        return {Location::Kind::free};
    }

    // The sections from the newest along /Prev (and a hybrid file's /XRefStm).
    bool load_sections(std::uint64_t offset) {
        std::set<std::uint64_t> seen;
        // Used as a stack: of the two offsets a hybrid section adds, the one pushed last is read
        // first. This gives sections_ the order that locate relies on.
        std::vector<std::uint64_t> pending{offset};
        bool first = true;
        while (!pending.empty()) {
            std::uint64_t at = pending.back();
            pending.pop_back();
            // An offset seen before means /Prev runs in a circle. Once the newest section is in, a
            // repeated, damaged or surplus one only ends the chain, and the file is read with what
            // was loaded.
            if (!seen.insert(at).second || seen.size() > most_sections) return !first && !sections_.empty();
            Object trailer;
            if (!load_section(at, trailer)) return !first && !sections_.empty();
            // The newest trailer speaks for the file: /Root, /Info, /Encrypt and /ID are taken
            // from it and not from older ones.
            if (first) trailer_ = trailer;
            first = false;
            std::uint64_t previous = 0, stream = 0;
            if (whole_number(trailer.get("Prev"), previous)) pending.push_back(previous);
            if (whole_number(trailer.get("XRefStm"), stream)) pending.push_back(stream);  // read before /Prev
        }
        return true;
    }

    bool load_section(std::uint64_t offset, Object& trailer) {
        std::string bytes;
        read(offset, 64, bytes);
        Parser probe(bytes);
        probe.skip_white();
        // Without the word xref the offset should lead to a numbered object, the cross-reference
        // stream; load_stream refuses anything else.
        if (std::string_view(bytes).substr(probe.position()).starts_with("xref")) return load_table(offset, trailer);
        return load_stream(offset, trailer);
    }

    bool load_table(std::uint64_t offset, Object& trailer) {
        Section section;
        std::uint64_t at = offset;
        std::string bytes;
        read(at, 64, bytes);
        Parser parser(bytes);
        parser.word();  // xref
        at += parser.position();
        for (std::uint16_t n = 0;; ++n) {
            if (n > most_subsections) return false;
            // Each pass reads only a subsection's heading and jumps over its entries. A read that
            // fails leaves bytes empty, and the empty word then fails as a number below.
            read(at, 64, bytes);
            Parser line(bytes);
            std::string_view word = line.word();
            std::uint64_t first = 0, count = 0;
            if (word == "trailer") {
                std::string rest;
                read(at + line.position(), first_object_read, rest);
                Parser body(rest);
                if (!body.object(trailer) && body.ran_out()) {
                    read(at + line.position(), largest_object, rest);
                    Parser again(rest);
                    // The failed attempt may have left keys in trailer, and the parser would
                    // append to them.
                    trailer = Object();
                    if (!again.object(trailer)) return false;
                }
                if (!trailer.is(Object::Type::dictionary)) return false;
                sections_.push_back(std::move(section));
                return true;
            }
            // The limit on count also keeps count * 20 within the file's size, so the step below
            // cannot overflow.
            if (!line.unsigned_number(word, first) || !line.unsigned_number(line.word(), count) || count > size_ / 20)
                return false;
            // The entries begin on the next line, twenty bytes each.
            std::size_t entries = line.position();
            while (entries < bytes.size() && (bytes[entries] == ' ' || bytes[entries] == '\r' || bytes[entries] == '\n')) ++entries;
            section.table.push_back({first, count, at + entries});
            // A heading of "0 6" and one line end takes 4 bytes, so the next heading is looked for
            // 4 + 6 * 20 = 124 bytes on.
            at += entries + count * 20;
            if (at > size_) return false;
        }
    }

    bool load_stream(std::uint64_t offset, Object& trailer) {
        std::string bytes;
        read(offset, 32, bytes);
        Parser parser(bytes);
        std::uint64_t number = 0;
        // The section is known only by its offset, so its own object number is read first, because
        // object_at insists on a match.
        if (!parser.unsigned_number(parser.word(), number)) return false;
        Object dictionary;
        std::uint64_t data_at = 0;
        if (!object_at(offset, number, dictionary, &data_at)) return false;
        const Object* type = dictionary.get("Type");
        const Object* widths = dictionary.get("W");
        if (!type || type->text != "XRef" || !widths || !widths->is(Object::Type::array) || widths->items.size() != 3)
            return false;
        Section section;
        for (int i = 0; i < 3; ++i) {
            std::uint64_t width = 0;
            // A field wider than 8 bytes would not fit the 64-bit values in_stream builds.
            if (!whole_number(&widths->items[i], width) || width > 8) return false;
            section.widths[i] = static_cast<std::uint8_t>(width);
        }
        // The /Length of a cross-reference stream is direct: nothing is resolved yet.
        std::uint64_t length = 0;
        if (!whole_number(dictionary.get("Length"), length) || length > largest_stream) return false;
        std::string packed;
        if (!read(data_at, static_cast<std::size_t>(length), packed) || !decoded(dictionary, packed, section.stream))
            return false;
        std::uint64_t size = 0;
        const Object* index = dictionary.get("Index");
        if (index && index->is(Object::Type::array)) {
            // /Index holds pairs of first number and count; a last number without a partner is
            // ignored.
            for (std::size_t i = 0; i + 1 < index->items.size(); i += 2) {
                std::uint64_t first = 0, count = 0;
                if (!whole_number(&index->items[i], first) || !whole_number(&index->items[i + 1], count)) return false;
                section.ranges.emplace_back(first, count);
            }
        } else if (whole_number(dictionary.get("Size"), size)) {
            // Without /Index the rows cover the numbers from 0 up to /Size.
            section.ranges.emplace_back(0, size);
        } else {
            return false;
        }
        // The stream's dictionary also serves as the trailer, with /Root, /Prev and the rest in
        // it.
        trailer = std::move(dictionary);
        sections_.push_back(std::move(section));
        return true;
    }

    platform::File file_;
    std::uint64_t size_ = 0, spent_ = 0;
    std::uint16_t lookups_ = 0;
    std::vector<Section> sections_;
    Object trailer_;
    std::vector<std::unique_ptr<ObjectStream>> object_streams_;
    StreamCipher cipher_ = StreamCipher::none;
    std::string key_;
};

// ---- What the document tells ---------------------------------------------------------

Text text_entry(PdfFile& pdf, const Object& dictionary, std::string_view key) {
    Object value;
    // A missing entry, a reference that leads nowhere and a value that is no string all give empty
    // text, so the XMP packet can be tried next.
    if (!pdf.resolve(dictionary.get(key), value) || !value.is(Object::Type::string)) return Text();
    return document_text::from_pdf_string(value.text);
}

// The XMP packet's dc:title and dc:creator, for what the information dictionary lacks.
void from_xmp(PdfFile& pdf, const Object& catalog, Text& title, Text& author) {
    const Object* metadata = catalog.get("Metadata");
    // Streams are indirect objects, so a direct value here cannot be the packet.
    if (!metadata || !metadata->is(Object::Type::reference)) return;
    Object stream;
    std::uint64_t data_at = 0;
    std::string xml;
    if (!pdf.object_numbered(static_cast<std::uint64_t>(metadata->integer), stream, &data_at) ||
        !pdf.stream_data(stream, data_at, xml))
        return;
    std::string text;
    // Each field is filled only when still empty: what the information dictionary gave is kept.
    if (title.empty() && xml_fields::element_text(xml, {xml_fields::dublin_core, "title"}, text))
        title = document_text::from_utf8(text);
    if (author.empty() && xml_fields::element_text(xml, {xml_fields::dublin_core, "creator"}, text))
        author = document_text::from_utf8(text);
}

// How the crypt filter that /StmF names enciphers streams (version 4 and 5); RC4 before.
bool stream_cipher(const Object& encryption, std::uint64_t version, StreamCipher& cipher) {
    cipher = StreamCipher::rc4;
    // Versions 1 to 3 have no crypt filters and use RC4 throughout; version 0 is refused.
    if (version < 4) return version >= 1;
    const Object* name = encryption.get("StmF");
    // In the PDF format a missing /StmF means Identity, which leaves streams as they are.
    if (!name || (name->is(Object::Type::name) && name->text == "Identity")) {
        cipher = StreamCipher::none;
        return true;
    }
    const Object* filters = encryption.get("CF");
    const Object* filter = filters && name->is(Object::Type::name) ? filters->get(name->text) : nullptr;
    const Object* method = filter ? filter->get("CFM") : nullptr;
    if (!method || !method->is(Object::Type::name)) return false;
    if (method->text == "None") cipher = StreamCipher::none;
    else if (method->text == "V2") cipher = StreamCipher::rc4;
    else if (method->text == "AESV2") cipher = StreamCipher::aes_128;
    else if (method->text == "AESV3") cipher = StreamCipher::aes_256;
    else return false;
    return true;
}

// The standard handler's check of the empty user password, with the file's first
// /ID; when it opens, the file deciphers its object streams from then on.
bool opens_without_password(PdfFile& pdf, const Object& encryption) {
    Object id, filter;
    const Object* ids = pdf.trailer().get("ID");
    // 40 bits is the key length the PDF format gives when /Length is missing.
    std::uint64_t revision = 0, bits = 40, version = 0;
    StandardSecurity security;
    StreamCipher cipher = StreamCipher::none;
    if (!encryption.is(Object::Type::dictionary) || !pdf.resolve(encryption.get("Filter"), filter) ||
        filter.text != "Standard" || !whole_number(encryption.get("R"), revision) || revision > 6 ||
        (encryption.get("Length") && !whole_number(encryption.get("Length"), bits)) || bits > 256 ||
        !whole_number(encryption.get("V"), version) || !stream_cipher(encryption, version, cipher) ||
        !ids || !ids->is(Object::Type::array) || ids->items.empty() || !ids->items[0].is(Object::Type::string))
        return false;
    const Object* owner = encryption.get("O");
    const Object* user = encryption.get("U");
    const Object* permissions = encryption.get("P");
    const Object* metadata = encryption.get("EncryptMetadata");
    if (!owner || !user || !permissions || !owner->is(Object::Type::string) || !user->is(Object::Type::string) ||
        !permissions->is(Object::Type::number))
        return false;
    security.revision = static_cast<std::uint32_t>(revision);
    // The file counts bits and the check wants bytes: 128 becomes 16, and the default 40 becomes
    // 5.
    security.key_bytes = static_cast<std::uint32_t>(bits / 8);
    const Object* user_key = encryption.get("UE");
    if (user_key && user_key->is(Object::Type::string)) security.user_key = user_key->text;
    security.owner = owner->text;
    security.user = user->text;
    // Files write the permissions as a signed number; -44 becomes 4294967252, the same 32 bits
    // without a sign.
    security.permissions = static_cast<std::uint32_t>(permissions->integer);
    security.first_id = ids->items[0].text;
    // A missing entry means true. The parser keeps booleans in integer, so false is 0.
    security.encrypt_metadata = !metadata || metadata->integer != 0;
    std::string key;
    if (!empty_user_password_opens(security, key)) return false;
    // The key is handed over only after the check has passed, and before describe_pdf looks up the
    // catalog.
    pdf.decipher_with(cipher, std::move(key));
    return true;
}

Text pages_text(std::uint64_t pages) {
    // The cast holds because describe_pdf lets no count above 0x7FFFFFFF through.
    Text text = int_to_text(static_cast<std::int32_t>(pages));
    return text.append(pages == 1 ? " page"sv : " pages"sv);
}

}  // namespace

Text describe_pdf(const Text& path, Text& title) {
    // Cleared first, so each early return leaves both results empty.
    title = Text();
    PdfFile pdf(path);
    if (!pdf.open()) return Text();
    // An encrypted file's strings are enciphered: only what opens without a
    // password is told, and its page tree may lie in enciphered object streams.
    Object encryption;
    if (pdf.encrypted() &&
        (!pdf.resolve(pdf.trailer().get("Encrypt"), encryption) || !opens_without_password(pdf, encryption)))
        return Text();
    Object catalog, pages, count;
    if (!pdf.resolve(pdf.trailer().get("Root"), catalog) || !catalog.is(Object::Type::dictionary)) return Text();
    std::uint64_t page_count = 0;
    // The /Count of the topmost page node covers the whole tree, so no other node is read. A count
    // that is missing, 0 or too large for 31 bits only makes the pages unknown and does not stop
    // the description.
    bool pages_known = pdf.resolve(catalog.get("Pages"), pages) && pages.is(Object::Type::dictionary) &&
                       pdf.resolve(pages.get("Count"), count) && whole_number(&count, page_count) && page_count > 0 &&
                       page_count <= 0x7FFFFFFF;
    Text name, author;
    // For an encrypted file title and author stay empty, which leads to the page count alone
    // below.
    if (!pdf.encrypted()) {
        Object info;
        if (pdf.resolve(pdf.trailer().get("Info"), info) && info.is(Object::Type::dictionary)) {
            name = text_entry(pdf, info, "Title");
            author = text_entry(pdf, info, "Author");
        }
        if (name.empty() || author.empty()) from_xmp(pdf, catalog, name, author);
    }
    Text extra = pages_known ? pages_text(page_count) : Text();
    if (name.empty()) {
        // Without a title the page count has to carry the description; an author alone is not
        // shown. With neither title nor count there is nothing to tell.
        if (!pages_known) return Text();
        title = extra;
        return Text("PDF Document ("sv) + extra + ")"sv;
    }
    title = credit_line(name, author, extra);
    return Text("PDF Document: "sv) + title;
}
