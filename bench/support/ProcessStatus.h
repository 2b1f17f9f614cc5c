#pragma once
// One line of /proc/self/status in kB ("VmRSS:", "VmHWM:" ...), or -1 when it is not there.
#include <cstring>
#include <fstream>
#include <string>

inline long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::stol(line.substr(n));
    return -1;
}
