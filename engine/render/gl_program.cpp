// Shader compilation and uniform lookup.
#include "engine/render/gl_program.h"

#include <vector>

namespace engine {
namespace {

// Turns GLSL text into a linked GL program and remembers the uniform locations looked up in it.
// Build puts the version prefix before both sources, compiles them through Compile, links them,
// and replaces the held program just when all of that worked, so a failed rebuild leaves the
// earlier program usable. These calls need a current GL context, as does the destructor once a
// program exists.
GLuint Compile(GLenum stage, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so an empty driver log still reads as an empty string.
        std::vector<char> buffer(static_cast<size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, buffer.data());
        log = buffer.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::string ShaderPrefix(bool gles) {
    if (gles)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
               "sampler2DShadow;\n";
    return "#version 330 core\n";
}

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

bool GlProgram::Build(std::string_view label, std::string_view vertexSource, std::string_view fragmentSource,
                      bool gles, std::string& error) {
    const std::string prefix = ShaderPrefix(gles);
    std::string log;
    const GLuint vs = Compile(GL_VERTEX_SHADER, prefix + std::string(vertexSource), log);
    if (!vs) {
        error = std::string(label) + ": vertex shader: " + log;
        return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + std::string(fragmentSource), log);
    if (!fs) {
        glDeleteShader(vs);
        error = std::string(label) + ": fragment shader: " + log;
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps its attached shaders alive; these calls mark them to go when it is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(program, length, nullptr, buffer.data());
        error = std::string(label) + ": link: " + buffer.data();
        glDeleteProgram(program);
        return false;
    }
    if (program_) glDeleteProgram(program_);
    program_ = program;
    // Locations belong to one linked program, so those cached for the old one could be wrong here.
    uniforms_.clear();
    return true;
}

GLint GlProgram::Uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    const GLint location = glGetUniformLocation(program_, name);
    // A -1 is cached too, so an unused name costs one GL query per Build.
    uniforms_.emplace(name, location);
    return location;
}

}  // namespace engine
