// Texture images: PNG decoding through stb_image, the generated looks and the named library.
#include "engine/graphics/texture.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/text/resources.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

// Supplies RGBA images with 8 bits per channel: it reads texels, decodes PNG data, draws four
// built-in patterns and keeps a library by name. TextureLibrary::Find tries the loaded textures,
// then the names known to be missing, then Generate, and last a PNG file, and it remembers the
// outcome either way. One mutex guards both collections and the directory, and Find holds it while
// loading, so other threads wait instead of loading the same image twice.
Color Texture::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::White();
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // Covers a pixel buffer shorter than width * height * 4.
    if (i + 3 >= pixels.size()) return Color::White();
    return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

Color Texture::Sample(Vector2 uv) const {
    if (empty()) return Color::White();
    const auto wrap = [](float t, int32_t n) {
        // The fraction repeats the image in both directions: -0.25 becomes 0.75, which is texel 48
        // of 64. For a tiny negative t the fraction can round up to 1, and the clamp then keeps
        // the index at n - 1.
        const float f = t - std::floor(t);
        return std::clamp(static_cast<int32_t>(f * static_cast<float>(n)), 0, n - 1);
    };
    // v = 0 is the bottom row: rows are stored top first.
    return Pixel(wrap(uv.x, width), height - 1 - wrap(uv.y, height));
}

namespace textures {

TexturePtr DecodePng(const std::vector<uint8_t>& bytes, std::string name, std::string& error) {
    // The decoder takes the length as an int, so larger input is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "no image data";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // `channels` receives the count in the file, but STBI_rgb_alpha makes the output four
    // channels, which the copy below counts on.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels,
                                          STBI_rgb_alpha);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = reason ? reason : "not a PNG image";
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->width = w;
    texture->height = h;
    texture->pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The buffer belongs to stb_image and is released once the pixels have been copied.
    stbi_image_free(data);
    return texture;
}

TexturePtr LoadPng(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return nullptr;
    }
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texture = DecodePng(bytes, path.stem().string(), error);
    if (!texture) error = path.string() + ": " + error;
    return texture;
}

namespace {

constexpr int32_t kGeneratedSize = 64;
constexpr uint8_t kLight = 255;
constexpr uint8_t kDark = 200;

// Mixes a lattice point into a fixed pseudo-random value, so the noise looks the same on each run.
// Unsigned arithmetic makes the overflow well defined.
uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Calls shade(x, y) for each texel, top row first, and writes the result as an opaque grey.
template <class Shade>
TexturePtr Make(std::string_view name, Shade shade) {
    auto texture = std::make_shared<Texture>();
    texture->name = std::string(name);
    texture->width = texture->height = kGeneratedSize;
    texture->pixels.resize(static_cast<size_t>(kGeneratedSize) * kGeneratedSize * 4);
    for (int32_t y = 0; y < kGeneratedSize; ++y) {
        for (int32_t x = 0; x < kGeneratedSize; ++x) {
            const uint8_t v = shade(x, y);
            uint8_t* p =
                &texture->pixels[(static_cast<size_t>(y) * kGeneratedSize + static_cast<size_t>(x)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return texture;
}

}  // namespace

TexturePtr Generate(std::string_view name) {
    // 8 texels, so 8 cells fit along each side. The even count lets the checker and the stripes,
    // which repeat every 16 texels, continue across the edge.
    constexpr int32_t cell = kGeneratedSize / 8;
    if (name == "white") return Make(name, [](int32_t, int32_t) { return kLight; });
    if (name == "checker")
        return Make(name,
                    [](int32_t x, int32_t y) { return ((x / cell + y / cell) % 2 == 0) ? kLight : kDark; });
    if (name == "stripes")
        return Make(name, [](int32_t x, int32_t y) { return (((x + y) / cell) % 2 == 0) ? kLight : kDark; });
    if (name == "noise") {
        // Value noise on an 8-texel lattice, wrapping at the edge so that the texture tiles.
        constexpr int32_t lattice = kGeneratedSize / cell;
        return Make(name, [](int32_t x, int32_t y) {
            // The modulo maps corner 8 back to corner 0, so the last cell blends into the first.
            const auto corner = [](int32_t cx, int32_t cy) {
                return static_cast<float>(
                           Hash(static_cast<uint32_t>(cx % lattice), static_cast<uint32_t>(cy % lattice)) &
                           0xFFu) /
                       255.0f;
            };
            const int32_t cx = x / cell, cy = y / cell;
            const float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
            // Smoothstep weights have zero slope at both ends, which hides creases along the
            // lattice lines. At x = 12, cx is 1, fx is 0.5 and sx is 0.5.
            const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
            const float top = corner(cx, cy) + (corner(cx + 1, cy) - corner(cx, cy)) * sx;
            const float bottom = corner(cx, cy + 1) + (corner(cx + 1, cy + 1) - corner(cx, cy + 1)) * sx;
            const float n = top + (bottom - top) * sy;
            // Maps 0..1 to kDark..kLight: n = 0.5 gives 227.5, cut to 227.
            return static_cast<uint8_t>(static_cast<float>(kDark) + n * static_cast<float>(kLight - kDark));
        });
    }
    return nullptr;
}

}  // namespace textures

TextureLibrary& TextureLibrary::Global() {
    static TextureLibrary library;
    return library;
}

void TextureLibrary::Add(std::string name, Texture texture) {
    // Set before `name` is moved away; the other overload then finds matching names and makes no
    // second copy.
    texture.name = name;
    Add(std::move(name), std::make_shared<const Texture>(std::move(texture)));
}

void TextureLibrary::Add(std::string name, TexturePtr texture) {
    if (!texture) return;
    if (texture->name != name) {
        // Others may share this texture, so a copy gets the new name.
        auto renamed = std::make_shared<Texture>(*texture);
        renamed->name = name;
        texture = std::move(renamed);
    }
    std::lock_guard lock(mutex_);
    // Has to precede the next line, which moves `name` out. Replacing an entry leaves pointers
    // handed out earlier on the old image.
    missing_.erase(name);
    textures_[std::move(name)] = std::move(texture);
}

bool TextureLibrary::Has(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return textures_.find(name) != textures_.end();
}

TexturePtr TextureLibrary::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    // A failed name is not searched for or logged again until Add, Clear or SetDirectory removes
    // it from missing_.
    if (missing_.find(name) != missing_.end()) return nullptr;
    // Built-in names win over files: "checker" does not reach checker.png, while "checker.png"
    // does.
    TexturePtr found = textures::Generate(name);
    if (!found) {
        const std::filesystem::path directory =
            directory_.empty() ? text::Resources::Root() / "textures" : directory_;
        std::filesystem::path file = directory / std::string(name);
        // Appends rather than replaces, so "grass.v2" becomes "grass.v2.png".
        if (file.extension() != ".png") file += ".png";
        // With an error code the check returns false instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            std::string error;
            if (auto loaded = textures::LoadPng(file, error)) {
                // LoadPng names the texture after the file stem, so "env/grass" would be called
                // "grass"; the copy carries the name that was asked for.
                auto named = std::make_shared<Texture>(*loaded);
                named->name = std::string(name);
                found = std::move(named);
            } else {
                spdlog::warn("Texture '{}': {}", name, error);
            }
        } else {
            spdlog::warn("Texture '{}': no such texture (looked for {})", name, file.string());
        }
    }
    if (!found) {
        missing_.emplace(name);
        return nullptr;
    }
    textures_.emplace(std::string(name), found);
    return found;
}

void TextureLibrary::Clear() {
    std::lock_guard lock(mutex_);
    textures_.clear();
    missing_.clear();
}

void TextureLibrary::SetDirectory(std::filesystem::path directory) {
    std::lock_guard lock(mutex_);
    directory_ = std::move(directory);
    // Names missing in the old directory may exist in the new one. Textures already loaded stay
    // until Clear.
    missing_.clear();
}

}  // namespace engine
