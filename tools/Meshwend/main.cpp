// Meshwend: converts a 3D Studio file into a triangle-stripped Inventor 2.1 ASCII file.
#include "runMeshwend.h"

int main(int argc, char** argv)
{
    return runMeshwend(argc, argv);
}
