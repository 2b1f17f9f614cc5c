#pragma once
// TS1.0, texture shaders: the text after "!!TS1.0" checked and turned into the commands of
// GL_NV_texture_shader, for all four texture units.
#include "kits/nvparse/Command.h"
#include "kits/nvparse/Scanner.h"

namespace kits::nvparse {

// Reads the whole program from in; throws a ParseError at the first fault.
CommandList parseTextureShaders(Scanner& in);

} // namespace kits::nvparse
