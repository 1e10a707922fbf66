// tavrin-make-sounds: writes the built-in synthesised sounds as 16-bit WAV files, for designers to
// listen to or to use as the starting point of their own recordings (a WAV in assets/audio replaces
// the built-in sound of the same name).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio/procedural_sounds.h"
#include "engine/audio/wav_file.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the built-in sounds as WAV files"};
    std::filesystem::path out;
    int32_t rate = 44100;
    std::vector<std::string> names;
    bool list = false;
    app.add_option("--out", out, "Folder to write <name>.wav files into (created when missing)");
    app.add_option("--rate", rate, "Sample rate in Hz")->check(CLI::Range(8000, 192000));
    app.add_option("names", names, "Sounds to write (default: all)");
    app.add_flag("--list", list, "Print the names of the built-in sounds and exit");
    CLI11_PARSE(app, argc, argv);

    if (list) {
        for (const auto& name : engine::ProceduralClipNames()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (out.empty()) {
        std::fprintf(stderr, "error: --out is required\n");
        return 2;
    }
    if (names.empty()) names = engine::ProceduralClipNames();
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    int failures = 0;
    for (const auto& name : names) {
        const auto clip = engine::GenerateProceduralClip(name, rate);
        if (!clip) {
            std::fprintf(stderr, "error: no built-in sound named '%s'\n", name.c_str());
            ++failures;
            continue;
        }
        const auto path = out / (name + ".wav");
        if (!engine::WriteWavFile(*clip, path)) {
            std::fprintf(stderr, "error: cannot write %s\n", path.string().c_str());
            ++failures;
            continue;
        }
        std::printf("%s  %.2f s  %d ch\n", path.string().c_str(), clip->length(), clip->channels);
    }
    return failures == 0 ? 0 : 1;
}
