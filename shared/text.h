#pragma once
// A DOS text: 0 to 255 bytes of code page 437 with the length kept beside them.
// Every operation that would make it longer keeps the first 255 bytes and drops
// the rest, so no caller ever has to check.

#include <cstddef>
#include <cstdint>
#include <string_view>

class Text {
public:
    static constexpr std::size_t capacity = 255;

    constexpr Text() = default;
    constexpr Text(std::string_view s) { assign(s); }
    constexpr Text(const char* s) : Text(std::string_view(s)) {}

    constexpr std::size_t size() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr const char* data() const { return bytes_; }
    constexpr char* data() { return bytes_; }
    constexpr std::string_view view() const { return {bytes_, length_}; }
    constexpr operator std::string_view() const { return view(); }

    // 0-based access; the caller keeps the index below size().
    constexpr char operator[](std::size_t i) const { return bytes_[i]; }
    constexpr char& operator[](std::size_t i) { return bytes_[i]; }
    constexpr char back() const { return length_ ? bytes_[length_ - 1] : '\0'; }

    constexpr void clear() { length_ = 0; }
    constexpr void assign(std::string_view s) {
        length_ = 0;
        append(s);
    }
    constexpr Text& append(std::string_view s) {
        std::size_t room = capacity - length_;
        std::size_t n = s.size() < room ? s.size() : room;
        for (std::size_t i = 0; i < n; ++i) bytes_[length_ + i] = s[i];
        length_ = static_cast<std::uint8_t>(length_ + n);
        return *this;
    }
    constexpr Text& push_back(char c) {
        if (length_ < capacity) bytes_[length_++] = c;
        return *this;
    }
    // Keeps the first n bytes (n at or above size() changes nothing).
    constexpr void truncate(std::size_t n) {
        if (n < length_) length_ = static_cast<std::uint8_t>(n);
    }
    // Removes the byte at 0-based index i, when there is one.
    constexpr void erase_at(std::size_t i) {
        if (i >= length_) return;
        for (std::size_t k = i; k + 1 < length_; ++k) bytes_[k] = bytes_[k + 1];
        --length_;
    }
    // Inserts c before 0-based index i (i at most size()); a full text is unchanged.
    constexpr void insert_at(std::size_t i, char c) {
        if (length_ >= capacity || i > length_) return;
        for (std::size_t k = length_; k > i; --k) bytes_[k] = bytes_[k - 1];
        bytes_[i] = c;
        ++length_;
    }
    // The bytes from 0-based position pos, at most count of them; empty past the end.
    constexpr Text part(std::size_t pos, std::size_t count = capacity) const {
        Text t;
        if (pos < length_) {
            std::size_t n = length_ - pos;
            t.append(std::string_view(bytes_ + pos, n < count ? n : count));
        }
        return t;
    }
    // True when s stands anywhere in the text (the empty s always does).
    constexpr bool contains(std::string_view s) const { return view().find(s) != std::string_view::npos; }

    friend constexpr bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
    friend constexpr bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend constexpr bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }

private:
    std::uint8_t length_ = 0;
    char bytes_[capacity] = {};
};

// Joins two texts, cut at 255.
constexpr Text operator+(Text a, std::string_view b) { return a.append(b); }
constexpr Text operator+(Text a, const Text& b) { return a.append(b.view()); }
constexpr Text operator+(Text a, const char* b) { return a.append(std::string_view(b)); }
