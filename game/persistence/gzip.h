// gzip streams (RFC 1952) through zlib, with a bound on what a decompression may produce.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class Gzip {
  public:
    // One gzip member at the default level; nullopt (with error filled) only if zlib fails.
    static std::optional<std::string> Compress(std::string_view bytes, std::string& error);
    // The concatenated members' contents. Nullopt with error filled for anything that is not a whole,
    // intact gzip stream, and when the output would exceed maxOutput bytes.
    static std::optional<std::string> Decompress(std::string_view bytes, std::size_t maxOutput,
                                                 std::string& error);
};

}  // namespace tavrin
