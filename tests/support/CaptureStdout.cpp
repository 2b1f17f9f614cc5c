/*
 * Redirects a file descriptor to a temporary file made by mkstemp, then in `stop` puts the
 * original descriptor back and returns the file's contents.
 */
#include "CaptureStdout.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

void flushStream(int stream)
{
    if (stream == STDERR_FILENO) {
        std::fflush(stderr);
        std::cerr.flush();
    } else {
        std::fflush(stdout);
        std::cout.flush();
    }
}

} // namespace

CaptureStdout::CaptureStdout(int stream) : stream(stream)
{
    char name[] = "/tmp/lumetra-stdout-XXXXXX";
    const int fd = mkstemp(name);
    // If mkstemp fails, savedFd stays -1, nothing is redirected and stop returns an empty string.
    if (fd < 0)
        return;
    path = name;
    // Flushing first keeps text buffered before capture on the original stream.
    flushStream(stream);
    savedFd = dup(stream);
    dup2(fd, stream);
    // The stream's descriptor now holds the file open, so this copy is not needed.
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
    // Without this flush, buffered writes would reach the restored stream instead of the file.
    flushStream(stream);
    dup2(savedFd, stream);
    close(savedFd);
    // Resetting this makes a second stop, such as the one in the destructor, return empty.
    savedFd = -1;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}
