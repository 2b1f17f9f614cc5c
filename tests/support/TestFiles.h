#pragma once
// Files for tests: reading, existence, fresh output paths, a temporary working folder and a
// locale with a decimal comma.
#include <string>

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A fresh path in the tests' output folder for this test (outside a test: for this program) and
// process (the file does not exist); the cached and uncached runs of a test may run side by side.
std::string outputPath(const std::string& leaf);

// Makes a fresh temporary folder the working folder while it lives; removes the folder and the
// files named in `remove` afterwards.
class InTemporaryFolder {
public:
    InTemporaryFolder();
    ~InTemporaryFolder();
    InTemporaryFolder(const InTemporaryFolder&) = delete;
    InTemporaryFolder& operator=(const InTemporaryFolder&) = delete;
    std::string folder, previous;
};

// Compiles a German locale (decimal comma) into the tests' output folder once and returns the
// folder for LOCPATH, or "" when the system cannot make one.
std::string germanLocalePath();

// Switches the C and C++ locales of the process to German (decimal comma) while it lives.
// active() is false when no such locale can be made; the test should then skip.
class InGermanLocale {
public:
    InGermanLocale();
    ~InGermanLocale();
    InGermanLocale(const InGermanLocale&) = delete;
    InGermanLocale& operator=(const InGermanLocale&) = delete;
    bool active() const { return switched; }

private:
    bool switched = false;
    std::string previous;
};
