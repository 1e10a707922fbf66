// An offscreen framebuffer (RGBA8 colour, 24-bit depth) to draw into and read back.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class RenderTarget {
  public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // (Re)creates the buffers at this size; false with a reason when the framebuffer is incomplete.
    bool Create(int width, int height, std::string& error);
    void Bind() const;
    GLuint framebuffer() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void Release();
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// RGBA pixels of the bound read framebuffer, rows from the top of the image down.
std::vector<uint8_t> ReadPixelsTopDown(int width, int height);

// Writes RGBA pixels (rows from the top) as a PNG; false with a reason on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace engine
