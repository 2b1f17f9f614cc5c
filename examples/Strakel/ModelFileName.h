#pragma once
// A model file name split at its last "/" into the folder that loading enters and the file it
// opens there.
#include <string>

struct ModelFileName {
    std::string folder; // empty: open from the current directory
    std::string file;

    // "a/b/c.iv" gives "a/b" and "c.iv"; a name without "/" gives no folder and the whole name;
    // "/c.iv" gives "/" and "c.iv".
    static ModelFileName split(const std::string& name);
};
