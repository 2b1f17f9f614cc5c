#pragma once
// The converter's run: checks the command line, reads and validates the 3DS file, builds the
// strips and writes the Inventor file.  Every message goes to standard output; returns the exit
// code (0 for a written file, the usage text or an empty model, 1 for every error).
int runMeshwend(int argc, const char* const* argv);
