#pragma once
// Unpacking for the host rows that hold packed bytes (a PDF's streams, a Debian
// package's control archive): zlib, gzip, xz and zstd, never past a limit on
// what comes out, whatever sizes the packed data claims. Host only: it calls the
// host's libraries, which the build links statically into TAGWRITE.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class Packing : std::uint8_t { zlib, gzip, xz, zstd };

// One packed stream unpacked piece by piece, for a caller that stops as soon as
// the bytes it wants have come out.
class Unpacker {
public:
    explicit Unpacker(Packing packing);
    ~Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // Unpacks packed, the next bytes of the stream, onto the end of out, until out
    // holds limit bytes. False when the data is damaged or the library fails.
    bool feed(std::string_view packed, std::string& out, std::size_t limit);
    // The stream has come to its end.
    bool ended() const { return ended_; }

private:
    Packing packing_;
    void* stream_ = nullptr;
    bool ready_ = false, ended_ = false;
};

// A whole stream: true when it ends within limit bytes of output; out holds them.
bool unpack_whole(Packing packing, std::string_view packed, std::size_t limit, std::string& out);
