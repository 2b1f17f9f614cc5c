// The run script builds what the program needs and nothing more: Strakel (whose target brings
// Meshwend and the converted sample models); the tests and benchmarks are the test script's.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

TEST(StrakelRunScript, BuildsOnlyTheProgramItsConverterAndTheModels)
{
    const std::string script = readFile(STRAKEL_SOURCE_DIR "/scripts/run-strakel.sh");
    ASSERT_FALSE(script.empty());
    std::istringstream lines(script);
    std::vector<std::string> builds, setups;
    for (std::string line; std::getline(lines, line);) {
        if (line.find('#') != std::string::npos)
            line = line.substr(0, line.find('#'));
        if (line.find("cmake --build") != std::string::npos)
            builds.push_back(line);
        if (line.find("setup.sh") != std::string::npos)
            setups.push_back(line);
    }
    ASSERT_EQ(builds.size(), 1u) << script;
    EXPECT_NE(builds[0].find("--target Strakel"), std::string::npos) << builds[0];
    // The set-up script builds everything when it is given a build folder.
    for (const std::string& line : setups)
        EXPECT_NE(line.find("--packages-only"), std::string::npos) << line;

    // The converted models are a dependency of the program's target.
    const std::string rules = readFile(STRAKEL_SOURCE_DIR "/examples/Strakel/CMakeLists.txt");
    EXPECT_NE(rules.find("add_dependencies(Strakel StrakelModels)"), std::string::npos);
}
