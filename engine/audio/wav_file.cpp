// RIFF WAVE decoding and 16-bit encoding.
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/text/resources.h"

namespace engine {

namespace {

// Converts between WAV bytes and the float samples of an AudioClip. DecodeWav walks the chunks
// once, noting the format fields and where the samples lie, and judges them only afterwards, so
// the two chunks may come in either order. DecodeSample then turns each stored value into a float.
// EncodeWav16 writes the reverse with a fixed 44-byte header, and the two file functions add disk
// access around these.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Shifts build the little-endian value on any host, and p needs no alignment.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

float DecodeSample(const unsigned char* p, uint16_t format, uint16_t bits) {
    if (format == kFormatFloat) {
        uint32_t raw = ReadU32(p);
        float f;
        // Copies the bit pattern as it is. Float samples are not scaled or clamped, so they may
        // lie outside -1 to 1.
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }
    switch (bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 0.992.
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<int16_t>(ReadU16(p))) / 32768.0f;
        case 24: {
            const uint32_t raw = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                 (static_cast<uint32_t>(p[2]) << 16);
            // Sign-extend from 24 bits.
            const auto value = static_cast<int32_t>(raw << 8) >> 8;
            // Bytes 00 00 80 become -8388608 and so exactly -1.
            return static_cast<float>(value) / 8388608.0f;
        }
        default:
            return static_cast<float>(static_cast<int32_t>(ReadU32(p))) / 2147483648.0f;
    }
}

}  // namespace

std::optional<AudioClip> DecodeWav(std::string_view bytes, std::string& error) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return std::nullopt;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    size_t pos = 12;
    // A chunk header takes 8 bytes; requiring them here also keeps size - body from going below
    // zero.
    while (pos + 8 <= size) {
        const unsigned char* chunk = data + pos;
        const uint32_t chunkSize = ReadU32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The size the chunk claims and the bytes really present are separate limits, and the
            // reads below need both.
            if (chunkSize < 16 || available < 16) {
                error = "format chunk too short";
                return std::nullopt;
            }
            format = ReadU16(data + body);
            channels = ReadU16(data + body + 2);
            rate = ReadU32(data + body + 4);
            bits = ReadU16(data + body + 14);
            if (format == kFormatExtensible) {
                if (chunkSize < 40 || available < 40) {
                    error = "extensible format chunk too short";
                    return std::nullopt;
                }
                format = ReadU16(data + body + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A later data chunk replaces an earlier one; they are not joined.
            samples = data + body;
            // Files cut short (or written while streaming, with size 0xFFFFFFFF) keep what is there.
            sampleBytes = std::min<size_t>(chunkSize, available);
        }
        // Chunks are padded to an even size.
        pos = body + chunkSize + (chunkSize & 1u);
        if (pos < body) break;  // overflow on a corrupt size
    }
    if (!haveFormat) {
        error = "no format chunk";
        return std::nullopt;
    }
    if (!samples) {
        error = "no data chunk";
        return std::nullopt;
    }
    // DecodeSample relies on this check: it treats any integer width other than 8, 16 or 24 as 32
    // bits.
    const bool intOk = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatOk = format == kFormatFloat && bits == 32;
    if (!intOk && !floatOk) {
        error =
            "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
        return std::nullopt;
    }
    // Zero channels would make frameBytes zero and break the division below.
    if (channels == 0 || rate == 0 || rate > 768000) {
        error = "bad channel count or sample rate";
        return std::nullopt;
    }
    const size_t bytesPerSample = bits / 8u;
    const size_t frameBytes = bytesPerSample * channels;
    // Rounds down, dropping a partial last frame: 10 bytes of 16-bit stereo make 2 frames.
    const size_t frames = sampleBytes / frameBytes;

    AudioClip clip;
    clip.sampleRate = static_cast<int32_t>(rate);
    clip.channels = channels;
    clip.samples.resize(frames * channels);
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = DecodeSample(samples + i * bytesPerSample, format, bits);
    return clip;
}

std::optional<AudioClip> ReadWavFile(const std::filesystem::path& path, std::string& error) {
    auto bytes = text::Resources::ReadFile(path);
    if (!bytes) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    auto clip = DecodeWav(*bytes, error);
    // DecodeWav sees only bytes and leaves the name unset, so it is filled in here.
    if (clip) clip->name = path.stem().string();
    return clip;
}

std::string EncodeWav16(const AudioClip& clip) {
    const auto pcm = clip.ToInt16();
    const auto dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    const auto channels = static_cast<uint16_t>(clip.channels);
    const auto rate = static_cast<uint32_t>(clip.sampleRate);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36, plus the samples.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, channels);
    PutU32(out, rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(out, rate * channels * 2u);
    PutU16(out, static_cast<uint16_t>(channels * 2u));
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    // The cast keeps the two's complement bits, so -1 is written as FF FF.
    for (int16_t s : pcm) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

bool WriteWavFile(const AudioClip& clip, const std::filesystem::path& path) {
    // Binary mode prevents newline translation, which would corrupt samples on Windows. An
    // existing file is emptied as soon as it opens.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const std::string bytes = EncodeWav16(clip);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace engine
