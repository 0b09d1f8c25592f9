#include "tagwrite/documents/xml_fields.h"

#include <cstdint>
#include <vector>

namespace xml_fields {
namespace {

constexpr std::size_t deepest = 256;  // nesting past this is no metadata

struct Binding {
    std::string_view prefix, uri;
    std::size_t depth;
};

void append_utf8(std::uint32_t c, std::string& out) {
    if (c == 0 || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Character data with its references replaced; an unknown reference stays as written.
void append_text(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::size_t end = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
        if (end == std::string_view::npos || end - i > 10) {
            out.push_back(raw[i]);
            continue;
        }
        std::string_view name = raw.substr(i + 1, end - i - 1);
        std::uint32_t c = 0;
        if (name == "lt") c = '<';
        else if (name == "gt") c = '>';
        else if (name == "amp") c = '&';
        else if (name == "quot") c = '"';
        else if (name == "apos") c = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x';
            for (char d : name.substr(hex ? 2 : 1)) {
                int digit = d >= '0' && d <= '9' ? d - '0'
                            : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                if (digit < 0 || c > 0x10FFFF) {
                    c = 0xFFFD;
                    break;
                }
                c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
        }
        if (c == 0) {
            out.push_back(raw[i]);
            continue;
        }
        append_utf8(c, out);
        i = end;
    }
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One start tag, read: its qualified name and attributes.
struct Tag {
    std::string_view name;
    std::string_view attributes;  // everything between the name and the closing > or />
    bool empty = false;           // <name/>
};

// Walks the elements of a document, keeping the namespace bindings in force.
class Walker {
public:
    explicit Walker(std::string_view xml) : xml_(xml) {}

    enum class Step { start, end, text, done };
    // The next start tag, end tag or run of character data.
    Step next() {
        if (pending_end_) {
            pending_end_ = false;
            close_element();
            return Step::end;
        }
        while (at_ < xml_.size()) {
            if (xml_[at_] != '<') {
                std::size_t end = xml_.find('<', at_);
                if (end == std::string_view::npos) end = xml_.size();
                text_ = xml_.substr(at_, end - at_);
                cdata_ = false;
                at_ = end;
                return Step::text;
            }
            std::string_view rest = xml_.substr(at_);
            if (rest.starts_with("<![CDATA[")) {
                std::size_t end = xml_.find("]]>", at_ + 9);
                if (end == std::string_view::npos) return Step::done;
                text_ = xml_.substr(at_ + 9, end - at_ - 9);
                cdata_ = true;
                at_ = end + 3;
                return Step::text;
            }
            if (rest.starts_with("<!--") || rest.starts_with("<?") || rest.starts_with("<!")) {
                std::string_view closing = rest.starts_with("<!--") ? "-->" : rest.starts_with("<?") ? "?>" : ">";
                std::size_t end = xml_.find(closing, at_ + 2);
                if (end == std::string_view::npos) return Step::done;
                at_ = end + closing.size();
                continue;
            }
            std::size_t end = tag_end(at_ + 1);
            if (end == std::string_view::npos) return Step::done;
            std::string_view inside = xml_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            if (inside.starts_with("/")) {
                if (depth_ == 0) return Step::done;
                close_element();
                return Step::end;
            }
            return open_element(inside) ? Step::start : Step::done;
        }
        return Step::done;
    }

    const Tag& tag() const { return tag_; }
    std::string_view text() const { return text_; }
    bool cdata() const { return cdata_; }
    std::size_t depth() const { return depth_; }

    bool is(Name name) const {
        std::string_view qualified = tag_.name, prefix;
        std::size_t colon = qualified.find(':');
        if (colon != std::string_view::npos) prefix = qualified.substr(0, colon);
        std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        return local == name.local && uri_of(prefix) == name.uri;
    }

    // The value of an attribute of the current start tag, as written.
    static bool attribute_of(std::string_view attributes, std::string_view wanted, std::string_view& value) {
        std::size_t i = 0;
        while (i < attributes.size()) {
            while (i < attributes.size() && (space(attributes[i]) || attributes[i] == '/')) ++i;
            std::size_t name_start = i;
            while (i < attributes.size() && attributes[i] != '=' && !space(attributes[i])) ++i;
            std::string_view name = attributes.substr(name_start, i - name_start);
            while (i < attributes.size() && space(attributes[i])) ++i;
            if (i >= attributes.size() || attributes[i] != '=') return false;
            ++i;
            while (i < attributes.size() && space(attributes[i])) ++i;
            if (i >= attributes.size() || (attributes[i] != '"' && attributes[i] != '\'')) return false;
            std::size_t close = attributes.find(attributes[i], i + 1);
            if (close == std::string_view::npos) return false;
            if (name == wanted) {
                value = attributes.substr(i + 1, close - i - 1);
                return true;
            }
            i = close + 1;
        }
        return false;
    }

private:
    // The > that ends a tag, passing over quoted attribute values.
    std::size_t tag_end(std::size_t from) const {
        char quote = 0;
        for (std::size_t i = from; i < xml_.size(); ++i) {
            char c = xml_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            }
        }
        return std::string_view::npos;
    }

    bool open_element(std::string_view inside) {
        if (depth_ >= deepest) return false;
        ++depth_;
        tag_.empty = inside.ends_with("/");
        if (tag_.empty) inside.remove_suffix(1);
        std::size_t name_end = 0;
        while (name_end < inside.size() && !space(inside[name_end])) ++name_end;
        tag_.name = inside.substr(0, name_end);
        tag_.attributes = inside.substr(name_end);
        bind_namespaces(tag_.attributes);
        pending_end_ = tag_.empty;
        return true;
    }

    void close_element() {
        while (!bindings_.empty() && bindings_.back().depth == depth_) bindings_.pop_back();
        --depth_;
    }

    void bind_namespaces(std::string_view attributes) {
        std::size_t i = 0;
        while ((i = attributes.find("xmlns", i)) != std::string_view::npos) {
            if (i > 0 && !space(attributes[i - 1])) {
                i += 5;
                continue;
            }
            std::size_t equals = attributes.find('=', i);
            if (equals == std::string_view::npos) return;
            std::string_view name = attributes.substr(i, equals - i);
            while (!name.empty() && space(name.back())) name.remove_suffix(1);
            std::string_view value;
            std::string_view from = attributes.substr(i);
            if (!attribute_of(from, name, value)) return;
            std::string_view prefix = name == "xmlns" ? std::string_view() : name.starts_with("xmlns:") ? name.substr(6) : "\x01";
            if (prefix != "\x01") bindings_.push_back({prefix, value, depth_});
            i = equals + 1;
        }
    }

    std::string_view uri_of(std::string_view prefix) const {
        for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding)
            if (binding->prefix == prefix) return binding->uri;
        return {};
    }

    std::string_view xml_;
    std::size_t at_ = 0, depth_ = 0;
    Tag tag_;
    std::string_view text_;
    bool cdata_ = false, pending_end_ = false;
    std::vector<Binding> bindings_;
};

bool blank_text(std::string_view text) {
    for (char c : text)
        if (!space(c)) return false;
    return true;
}

}  // namespace

bool element_text(std::string_view xml, Name name, std::string& text) {
    text.clear();
    Walker walker(xml);
    std::size_t inside = 0;  // the found element's depth, once found
    for (Walker::Step step = walker.next(); step != Walker::Step::done; step = walker.next()) {
        if (!inside) {
            if (step == Walker::Step::start && walker.is(name)) inside = walker.depth();
            continue;
        }
        if (step == Walker::Step::text) {
            if (walker.cdata()) text.append(walker.text());
            else append_text(walker.text(), text);
        } else if (step == Walker::Step::end) {
            // The first element that held text ends the reading, and so does the found one's end.
            if (!blank_text(text) || walker.depth() < inside) return true;
            text.clear();
        } else if (step == Walker::Step::start) {
            text.clear();
        }
    }
    return inside != 0;
}

bool attribute(std::string_view xml, Name name, std::string_view wanted, std::string& value) {
    value.clear();
    Walker walker(xml);
    for (Walker::Step step = walker.next(); step != Walker::Step::done; step = walker.next()) {
        if (step != Walker::Step::start || !walker.is(name)) continue;
        std::string_view raw;
        if (!Walker::attribute_of(walker.tag().attributes, wanted, raw)) return false;
        append_text(raw, value);
        return true;
    }
    return false;
}

}  // namespace xml_fields
