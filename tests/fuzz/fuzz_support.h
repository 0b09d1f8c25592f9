#pragma once
// What every fuzz target shares: taking the input apart into the choices a
// target makes, and failing loudly when a property does not hold (libFuzzer
// keeps the input as a crash, so a broken property fails like a crash).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The next byte, or 0 when the input is used up.
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    // Up to count bytes, fewer at the end.
    std::string_view bytes(std::size_t count) {
        std::size_t n = count < size_ - at_ ? count : size_ - at_;
        std::string_view taken(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return taken;
    }
    // Bytes up to the next separator byte (not included), or to the end.
    std::string_view until(std::uint8_t separator) {
        std::size_t from = at_;
        while (at_ < size_ && data_[at_] != separator) ++at_;
        std::string_view taken(reinterpret_cast<const char*>(data_ + from), at_ - from);
        if (at_ < size_) ++at_;
        return taken;
    }
    std::string_view rest() { return bytes(size_ - at_); }
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

[[noreturn]] inline void property_failed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\nPROPERTY FAILED at %s:%d: %s\n", file, line, what);
    std::abort();
}

// Shows bytes in C escapes, for the messages of failed properties.
inline std::string shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace fuzz

#define FUZZ_CHECK(condition)                                                   \
    do {                                                                        \
        if (!(condition)) ::fuzz::property_failed(#condition, __FILE__, __LINE__); \
    } while (0)
