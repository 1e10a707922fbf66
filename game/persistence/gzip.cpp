// zlib's deflate and inflate in gzip mode (window bits 15 + 16), fed in bounded chunks.
#include "game/persistence/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include <spdlog/fmt/fmt.h>

namespace tavrin {
namespace {

// 15 is the largest deflate window, 32 KiB; adding 16 makes zlib write and expect a gzip header
// and trailer instead of its own. Both directions must use the same format.
constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kChunk = 64 * 1024;

// zlib's input pointer is not const by default, but zlib only reads through it.
Bytef* In(std::string_view bytes) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
}

}  // namespace

std::optional<std::string> Gzip::Compress(std::string_view bytes, std::string& error) {
    // zlib counts input and output space in uInt. Stopping at half the range leaves room for
    // deflateBound, which can exceed the input size.
    if (bytes.size() > UINT_MAX / 2) {
        error = "the text is too large to compress in one piece";
        return std::nullopt;
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        error = "zlib refused to start compressing";
        return std::nullopt;
    }
    std::string out;
    // deflateBound covers the worst case for these settings, so a single deflate call with
    // Z_FINISH can complete the stream.
    out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = In(bytes);
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        error = fmt::format("zlib failed to compress ({})", result);
        return std::nullopt;
    }
    out.resize(written);
    return out;
}

std::optional<std::string> Gzip::Decompress(std::string_view bytes, std::size_t maxOutput,
                                            std::string& error) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        error = "zlib refused to start decompressing";
        return std::nullopt;
    }
    std::string out;
    char chunk[kChunk];
    std::size_t consumed = 0;
    bool ended = false;
    while (true) {
        if (stream.avail_in == 0 && consumed < bytes.size()) {
            // avail_in is a uInt, so larger input is handed over in pieces, a new one only once
            // the last is used up.
            const std::size_t take = std::min<std::size_t>(bytes.size() - consumed, UINT_MAX);
            stream.next_in = In(bytes.substr(consumed, take));
            stream.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof chunk - stream.avail_out;
        // Checked before appending, so the output never grows past maxOutput, and a total of
        // exactly maxOutput passes. The total runs across all members.
        if (out.size() + produced > maxOutput) {
            error = fmt::format("the decompressed text would exceed {} bytes", maxOutput);
            break;
        }
        out.append(chunk, produced);
        if (result == Z_STREAM_END) {
            // Another member may follow; anything else after the end is not gzip.
            if (stream.avail_in == 0 && consumed == bytes.size()) {
                ended = true;
                break;
            }
            // The reset keeps the unread input, so the next pass expects a gzip header there and
            // fails on other bytes.
            if (inflateReset(&stream) != Z_OK) {
                error = "zlib could not restart for the next gzip member";
                break;
            }
            continue;
        }
        if (result != Z_OK) {
            // Z_BUF_ERROR means no progress was possible: the input ran out before the end of the
            // stream.
            error = result == Z_BUF_ERROR ? "the gzip stream is truncated"
                                          : fmt::format("the data is not an intact gzip stream ({})",
                                                        stream.msg ? stream.msg : "zlib error");
            break;
        }
        // With the input used up, zlib may still hold output that did not fit the chunk, so the
        // loop goes on until a pass produces nothing.
        if (stream.avail_in == 0 && consumed == bytes.size() && produced == 0) {
            error = "the gzip stream is truncated";
            break;
        }
    }
    inflateEnd(&stream);
    // Every exit passes through inflateEnd, and text decoded before an error is never returned.
    if (!ended) return std::nullopt;
    return out;
}

}  // namespace tavrin
