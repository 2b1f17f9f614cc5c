#include "CaptureStdout.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

CaptureStdout::CaptureStdout()
{
    char name[] = "/tmp/lumetra-stdout-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    path = name;
    std::fflush(stdout);
    std::cout.flush();
    savedFd = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

CaptureStdout::~CaptureStdout()
{
    stop();
}

std::string CaptureStdout::stop()
{
    if (savedFd < 0)
        return std::string();
    std::fflush(stdout);
    std::cout.flush();
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    savedFd = -1;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}
