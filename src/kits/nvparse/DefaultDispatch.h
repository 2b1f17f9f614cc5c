#pragma once
// The dispatch table nvparse issues through unless a caller installs another: hasExtension asks
// GL_EXTENSIONS of the current context, the other entries call the GL entry points.
#include "kits/nvparse.h"

namespace kits::nvparse {

extern const NvparseDispatch defaultDispatch;

} // namespace kits::nvparse
