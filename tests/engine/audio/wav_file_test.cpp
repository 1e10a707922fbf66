// WAV files: what the game writes reads back, the sample formats designers export decode to the same
// values, and broken files are refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/wav_file.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine;

// Builds WAV images byte by byte in memory, so that the decoder is tested against bytes the game's
// own writer did not produce. The Put helpers append numbers low byte first, as WAV requires,
// MakeWav joins them into a whole file, and the tests decode the result or damage it first. One
// test instead goes through WriteWavFile and ReadWavFile on disk.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// A WAV file by hand: format tag, channels, bits and raw sample bytes, with an extra chunk before the
// data as many editors write.
std::string MakeWav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                    const std::string& data) {
    std::string out = "RIFF";
    // Counts everything after this field: 4 for "WAVE", 24 for the format chunk with its header,
    // 12 for the padded LIST chunk and 8 for the data header, then the samples.
    PutU32(out, static_cast<uint32_t>(4 + 24 + 12 + 8 + data.size()));
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, format);
    PutU16(out, channels);
    PutU32(out, rate);
    // Bytes per second, followed by bytes per frame: 16-bit stereo at 8000 Hz gives 32000 and 4.
    PutU32(out, rate * channels * bits / 8u);
    PutU16(out, static_cast<uint16_t>(channels * bits / 8u));
    PutU16(out, bits);
    out += "LIST";
    // The size leaves out the pad byte, so a reader has to skip 4 bytes here to find the data
    // chunk.
    PutU32(out, 3);
    out += "abc";
    out.push_back('\0');  // pad byte of the odd-sized chunk
    out += "data";
    PutU32(out, static_cast<uint32_t>(data.size()));
    out += data;
    return out;
}

TEST(WavFile, SixteenBitRoundTripKeepsLayoutAndSamples) {
    AudioClip clip;
    clip.name = "tone";
    clip.sampleRate = 22050;
    clip.channels = 2;
    clip.samples = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 0.125f, 2.0f, -3.0f};  // the last two are clamped
    tavrin::test::TempDir dir;
    ASSERT_TRUE(WriteWavFile(clip, dir / "tone.wav"));

    std::string error;
    const auto back = ReadWavFile(dir / "tone.wav", error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->name, "tone");
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    ASSERT_EQ(back->frames(), 4);
    const std::vector<float> expected{0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 0.125f, 1.0f, -1.0f};
    // The tolerance is slightly wider than one 16-bit step of 1/32768, which allows for rounding
    // on the way out and back.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(back->samples[i], expected[i], 1.0 / 32000) << i;
}

TEST(WavFile, DecodesEachSampleFormat) {
    struct Case {
        const char* what;
        uint16_t format;
        uint16_t bits;
        std::string data;
        std::vector<float> expected;
    };
    // Room for two 4-byte floats, whose raw bytes are copied in.
    std::string floats(8, '\0');
    const float f[] = {0.75f, -0.5f};
    std::memcpy(floats.data(), f, sizeof f);
    // Whole-number samples are divided by half their range. 8-bit ones are unsigned around 0x80,
    // so 0xC0 is 64/128 = 0.5; wider ones are signed and low byte first, so 00 40 is 0x4000/32768
    // = 0.5. In the 24-bit row the sign must be carried up from the third byte to give -0.5.
    const std::vector<Case> cases{
        {"8-bit unsigned", 1, 8, std::string{'\x80', '\xC0', '\x00'}, {0.0f, 0.5f, -1.0f}},
        {"16-bit", 1, 16, std::string{'\x00', '\x40', '\x00', '\x80'}, {0.5f, -1.0f}},
        {"24-bit", 1, 24, std::string{'\x00', '\x00', '\x40', '\x00', '\x00', '\xC0'}, {0.5f, -0.5f}},
        {"32-bit", 1, 32, std::string{'\x00', '\x00', '\x00', '\x40'}, {0.5f}},
        {"32-bit float", 3, 32, floats, {0.75f, -0.5f}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto clip = DecodeWav(MakeWav(c.format, 1, 8000, c.bits, c.data), error);
        ASSERT_TRUE(clip.has_value()) << c.what << ": " << error;
        EXPECT_EQ(clip->sampleRate, 8000) << c.what;
        // Stops the test on a wrong count, since the loop below indexes by the expected size.
        ASSERT_EQ(clip->samples.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(clip->samples[i], c.expected[i], 1e-6) << c.what;
    }
}

TEST(WavFile, RefusesWhatItCannotRead) {
    const std::string pcm(4, '\0');
    std::string noData = MakeWav(1, 1, 8000, 16, pcm);
    // The new id is also four letters long, so all sizes stay right and the chunk is skipped as an
    // unknown one.
    noData.replace(noData.find("data"), 4, "junk");
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a RIFF WAVE file"},
        {"other RIFF", "RIFF\x04\0\0\0AVI ", "not a RIFF WAVE file"},
        {"no format", std::string("RIFF\x04\0\0\0WAVE", 12), "no format chunk"},
        {"no data", noData, "no data chunk"},
        {"compressed", MakeWav(2, 1, 8000, 4, pcm), "unsupported sample format"},
        {"12-bit", MakeWav(1, 1, 8000, 12, pcm), "unsupported sample format"},
        {"no channels", MakeWav(1, 0, 8000, 16, pcm), "bad channel count"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeWav(c.bytes, error).has_value()) << c.what;
        // Only part of the message has to match, so the text around the reason may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WavFile, TruncatedDataKeepsTheWholeFrames) {
    std::string bytes = MakeWav(1, 2, 8000, 16, std::string(10, '\0'));  // 2.5 stereo frames
    // Leaves 8 bytes, two whole frames of 4, while the data header still promises 10. The reader
    // must go by the bytes that are there.
    bytes.resize(bytes.size() - 2);
    std::string error;
    const auto clip = DecodeWav(bytes, error);
    ASSERT_TRUE(clip.has_value()) << error;
    EXPECT_EQ(clip->frames(), 2);
}

}  // namespace
