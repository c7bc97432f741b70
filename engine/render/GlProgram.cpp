/*
 * Compiles both stages, links them and returns a program the caller must delete; a failed step
 * frees the GL objects made so far and returns 0 with the driver's log in `error`.
 */
#include "engine/render/GlProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace
{
GLuint Compile(GLenum kind, const char* source, std::string& error)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048];
        // A longer log is cut to 2047 characters plus the terminator.
        glGetShaderInfoLog(s, sizeof text, nullptr, text);
        error = text;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLProgramId BuildGlProgram(const char* vs, const char* fs, const char* label, std::string& error)
{
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    // Skipped after a vertex failure, so `error` keeps that stage's log.
    const GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) {
        if (v)
            glDeleteShader(v);
        error = std::string(label) + " shader: " + error;
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Only marks the attached shaders for deletion; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048];
        glGetProgramInfoLog(p, sizeof text, nullptr, text);
        error = std::string(label) + " program: " + text;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}
