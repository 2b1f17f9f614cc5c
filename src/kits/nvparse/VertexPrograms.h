#pragma once
// VP1.0, VSP1.0 and VCP1.0: vertex programs, vertex state programs and vertex program
// constants of GL_NV_vertex_program.
#include "kits/nvparse/Command.h"
#include "kits/nvparse/Scanner.h"

#include <GL/gl.h>

namespace kits::nvparse {

// Checks the program read from in up to END; its commands load text up to END under the
// caller's id (idGiven) or a new one, then bind it (VP1.0) or execute it once (VSP1.0,
// stateProgram).  Throws a ParseError at the first fault.
CommandList parseVertexProgram(Scanner& in, const char* text, bool stateProgram, bool idGiven,
                               GLuint id);

// Reads the constants up to END; throws a ParseError at the first fault.
CommandList parseVertexConstants(Scanner& in);

} // namespace kits::nvparse
