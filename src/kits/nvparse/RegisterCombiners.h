#pragma once
// RC1.0, register combiners: the text after "!!RC1.0" checked and turned into the commands of
// GL_NV_register_combiners.
#include "kits/nvparse/Command.h"
#include "kits/nvparse/Scanner.h"

namespace kits::nvparse {

// Reads the whole program from in; throws a ParseError at the first fault.
CommandList parseRegisterCombiners(Scanner& in);

} // namespace kits::nvparse
