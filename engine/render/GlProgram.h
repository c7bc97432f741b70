#pragma once
// Builds an OpenGL shader program from vertex and fragment source (the GL context must be
// current); shared by the 3D renderer and the UI drawer.

#include <string>

using GLProgramId = unsigned int;

// The linked program, or 0 with `error` saying which stage of `label` failed and why.
GLProgramId BuildGlProgram(const char* vertexSource, const char* fragmentSource, const char* label, std::string& error);
