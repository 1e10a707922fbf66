// A linked GLSL program built from sources written once for both GL 3.3 core and GLES 3.0.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

// The `#version` line (and the precision statements GLES needs) put in front of every shader.
std::string ShaderPrefix(bool gles);

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the driver's log in `error`. Sources carry no #version line.
    bool Build(std::string_view label, std::string_view vertexSource, std::string_view fragmentSource,
               bool gles, std::string& error);
    GLuint id() const { return program_; }
    void Use() const { glUseProgram(program_); }
    // -1 for a uniform the program does not use (GL ignores writes to -1).
    GLint Uniform(const char* name);

  private:
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace engine
