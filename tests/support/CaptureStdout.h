#pragma once
// Captures everything written to standard output (C stdio and std::cout) between start and stop;
// given STDERR_FILENO, the error stream (C stdio and std::cerr) instead.
#include <string>
#include <unistd.h>

class CaptureStdout {
public:
    explicit CaptureStdout(int stream = STDOUT_FILENO); // starts capturing
    ~CaptureStdout(); // stops, if still capturing
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;

    // Stops capturing and returns what was written.
    std::string stop();

private:
    int stream;
    int savedFd = -1;
    std::string path;
};
