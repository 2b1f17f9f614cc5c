#pragma once
// Captures everything written to standard output (C stdio and std::cout) between start and stop.
#include <string>

class CaptureStdout {
public:
    CaptureStdout();  // starts capturing
    ~CaptureStdout(); // stops, if still capturing
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;

    // Stops capturing and returns what was written.
    std::string stop();

private:
    int savedFd = -1;
    std::string path;
};
