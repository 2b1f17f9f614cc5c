/*
 * Splits a model file name at its last "/" into the folder before it and the file after it.
 */
#include "ModelFileName.h"

ModelFileName ModelFileName::split(const std::string& name)
{
    ModelFileName parts;
    const std::string::size_type slash = name.rfind('/');
    if (slash == std::string::npos) {
        parts.file = name;
        return parts;
    }
    // A slash at position 0 gives the folder "/", because an empty folder means the current
    // directory.
    parts.folder = slash == 0 ? "/" : name.substr(0, slash);
    parts.file = name.substr(slash + 1);
    return parts;
}
