#pragma once
#include <functional>

class StrakelApplication;

// The program: builds the application object and the main window, opens the model file named by
// the one optional argument, runs the main loop and tears both down; returns the exit code (2 for
// more than one argument).  onShown, when given, runs once the window is shown (tests use
// it to drive the running program).
int strakelMain(int& argc, char** argv,
                const std::function<void(StrakelApplication*)>& onShown = {});
