#pragma once
// Standard output sent to /dev/null while it lives: the library's progress lines and the solver's
// reports would bury the benchmark's table.
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

class Quiet {
public:
    Quiet()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~Quiet()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int saved;
};
