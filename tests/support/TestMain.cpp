// Common test entry: traps floating-point faults, initialises the scene database and the library
// classes once, and gives Coin offscreen contexts that work under Xvfb.
#include "FloatingPointTraps.h"
#include "OffscreenGL.h"

#include "mesh/initLibraryClasses.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    trapFloatingPointFaults();
    ::testing::InitGoogleTest(&argc, argv);
    SoDB::init();
    SoInteraction::init();
    initLibraryClasses();
    installCoinOffscreenContexts();
    return RUN_ALL_TESTS();
}
