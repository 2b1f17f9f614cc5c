#pragma once
// Commands: what a valid program issues, in order.  The program id of a vertex program is
// known only while issuing (it may come from GenProgramsNV), so commands share an Issue.
#include "kits/nvparse.h"

#include <GL/gl.h>

#include <functional>
#include <vector>

namespace kits::nvparse {

struct Issue {
    const NvparseDispatch& gl;
    GLuint programId = 0;
};

using Command = std::function<void(Issue&)>;
using CommandList = std::vector<Command>;

} // namespace kits::nvparse
