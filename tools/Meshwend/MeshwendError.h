#pragma once
// A fatal converter error.  It carries the exact console message (source name and line, no line
// end) up to main, which prints it and ends the run with exit code 1; the reader and the model
// never end the process themselves, so they can be driven in-process by tests and the fuzzer.
#include <stdexcept>
#include <string>

class MeshwendError : public std::runtime_error {
public:
    explicit MeshwendError(const std::string& message);
};
