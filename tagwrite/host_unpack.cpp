/*
 * Drives three decompression libraries through one loop, so that the caller and not the packed
 * data bounds the output. The constructor sets up the library's state behind stream_, feed pushes
 * input through it and appends what comes out, and the destructor releases it; packing_ tells them
 * which type stream_ points to. A failed setup shows as false from feed. Once ended_ is set, later
 * input is ignored.
 */
#include "tagwrite/host_unpack.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>

namespace {

constexpr std::size_t step = 16384;  // output room made at a time
// What a dictionary may take: xz -9's 64 MiB needs 65 MiB to unpack, and Debian
// packs some control members so; only the pages the output reaches are touched.
constexpr std::uint64_t xz_memory = 128u << 20;

}  // namespace

Unpacker::Unpacker(Packing packing) : packing_(packing) {
    switch (packing) {
        case Packing::zlib:
        case Packing::gzip: {
            auto* z = new z_stream{};
            stream_ = z;
            // Adding 16 to the window bits makes zlib expect a gzip header instead of its own.
            ready_ = inflateInit2(z, packing == Packing::gzip ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK;
            break;
        }
        case Packing::xz: {
            auto* x = new lzma_stream(LZMA_STREAM_INIT);
            stream_ = x;
            ready_ = lzma_stream_decoder(x, xz_memory, 0) == LZMA_OK;
            break;
        }
        case Packing::zstd: {
            ZSTD_DStream* d = ZSTD_createDStream();
            stream_ = d;
            // A window past 64 MB is refused rather than allocated.
            ready_ = d && !ZSTD_isError(ZSTD_initDStream(d)) &&
                     !ZSTD_isError(ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, 26));
            break;
        }
    }
}

Unpacker::~Unpacker() {
    switch (packing_) {
        case Packing::zlib:
        case Packing::gzip:
            // inflateEnd belongs to a successful inflateInit2, while lzma_end and ZSTD_freeDStream
            // also accept a state that never got ready.
            if (ready_) inflateEnd(static_cast<z_stream*>(stream_));
            delete static_cast<z_stream*>(stream_);
            break;
        case Packing::xz:
            lzma_end(static_cast<lzma_stream*>(stream_));
            delete static_cast<lzma_stream*>(stream_);
            break;
        case Packing::zstd:
            ZSTD_freeDStream(static_cast<ZSTD_DStream*>(stream_));
            break;
    }
}

// limit counts all of out, including the bytes it held before the call. Input left over when the
// limit is reached is not kept for the next call.
bool Unpacker::feed(std::string_view packed, std::string& out, std::size_t limit) {
    if (!ready_) return false;
    const auto* in = reinterpret_cast<const std::uint8_t*>(packed.data());
    std::size_t left = packed.size();
    while (!ended_ && out.size() < limit) {
        std::size_t start = out.size();
        // With out empty and a limit of 20000, a full first round of 16384 leaves room for 3616.
        std::size_t room = std::min(step, limit - start);
        out.resize(start + room);
        // Taken after the resize, which may move the buffer.
        auto* to = reinterpret_cast<std::uint8_t*>(out.data()) + start;
        std::size_t made = 0, used = 0;
        bool ok = true;
        switch (packing_) {
            case Packing::zlib:
            case Packing::gzip: {
                auto* z = static_cast<z_stream*>(stream_);
                z->next_in = const_cast<Bytef*>(in);
                // avail_in is narrower than size_t on 64-bit hosts, so huge input goes in over
                // several rounds.
                z->avail_in = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
                z->next_out = to;
                z->avail_out = static_cast<uInt>(room);
                int result = inflate(z, Z_NO_FLUSH);
                used = static_cast<std::size_t>(z->next_in - in);
                made = room - z->avail_out;
                ended_ = result == Z_STREAM_END;
                // Z_BUF_ERROR without progress only means that inflate wants more input, so it
                // does not count as damage.
                ok = result == Z_OK || result == Z_STREAM_END || (result == Z_BUF_ERROR && made == 0 && used == 0);
                break;
            }
            case Packing::xz: {
                auto* x = static_cast<lzma_stream*>(stream_);
                x->next_in = in;
                x->avail_in = left;
                x->next_out = to;
                x->avail_out = room;
                lzma_ret result = lzma_code(x, LZMA_RUN);
                used = left - x->avail_in;
                made = room - x->avail_out;
                ended_ = result == LZMA_STREAM_END;
                ok = result == LZMA_OK || result == LZMA_STREAM_END || (result == LZMA_BUF_ERROR && made == 0);
                break;
            }
            case Packing::zstd: {
                ZSTD_inBuffer input{in, left, 0};
                ZSTD_outBuffer output{to, room, 0};
                std::size_t result = ZSTD_decompressStream(static_cast<ZSTD_DStream*>(stream_), &output, &input);
                used = input.pos;
                made = output.pos;
                ok = !ZSTD_isError(result);
                // A result of 0 means that a frame is complete and fully flushed.
                ended_ = ok && result == 0;
                break;
            }
        }
        out.resize(start + made);
        in += used;
        left -= used;
        if (!ok) return false;
        // While output still comes the loop goes on even with no input left, as the library may
        // hold more.
        if (made == 0 && (left == 0 || used == 0)) break;  // wants more input
    }
    return true;
}

// A stream of exactly limit bytes still has one byte of room in which to report its end; with a
// limit of 100, 101 bytes out mean failure. After a failure out may hold partial output.
bool unpack_whole(Packing packing, std::string_view packed, std::size_t limit, std::string& out) {
    out.clear();
    Unpacker unpacker(packing);
    // One byte past the limit shows a stream that runs on.
    return unpacker.feed(packed, out, limit + 1) && unpacker.ended() && out.size() <= limit;
}
