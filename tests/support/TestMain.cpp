// Common test entry: traps floating-point faults, initialises the scene database and the library
// classes once, and gives Coin offscreen contexts that work under Xvfb.
#include "FloatingPointTraps.h"
#include "OffscreenGL.h"

#include "mesh/initLibraryClasses.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>

#include <clocale>
#include <gtest/gtest.h>

namespace {

// Every test starts with the traps armed, whatever a driver fault in an earlier test masked.
class RearmTraps : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { trapFloatingPointFaults(); }
};

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    trapFloatingPointFaults();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RearmTraps);
    SoDB::init();
    SoInteraction::init();
    initLibraryClasses();
    installCoinOffscreenContexts();
    return RUN_ALL_TESTS();
}
