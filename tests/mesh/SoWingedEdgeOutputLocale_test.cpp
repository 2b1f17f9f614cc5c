// The mesh exporter writes numbers with a decimal point even while the program's numeric locale
// uses a comma.  The test compiles a small comma locale of its own with localedef (skipped where
// the machine cannot), since the image has no other locale than C.
#include "RenderHarness.h"

#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdgeOutput.h"

#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A numeric locale "xx_XX.UTF-8" with a decimal comma, built into a fresh folder; the folder,
// or "" when localedef is not available.
std::string buildCommaLocale()
{
    char dir[] = "/tmp/lumetraLocaleXXXXXX";
    if (!mkdtemp(dir))
        return "";
    const std::string folder = dir;
    std::ofstream(folder + "/comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                            "grouping 3;3\nEND LC_NUMERIC\n";
    const std::string command = "localedef -c -i " + folder + "/comma.src -f UTF-8 " + folder +
                                "/xx_XX.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        // localedef warns about the categories the file leaves out; the result decides below.
    }
    return folder;
}

} // namespace

TEST(WingedEdgeOutputLocaleRender, NumbersUseAPointWhateverTheNumericLocale)
{
    SoSeparator* root = readScene(
        "Separator { SoGenerateWingedEdge {"
        "  Coordinate3 { point [ 0.5 0 0, 1.25 0 0, 0 2.75 0 ] }"
        "  IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] }"
        "  SoWingedEdgeOutput { } } }");
    ASSERT_NE(root, nullptr);
    SoSearchAction search;
    search.setType(SoWingedEdgeOutput::getClassTypeId());
    search.apply(root);
    ASSERT_NE(search.getPath(), nullptr);
    auto* output = static_cast<SoWingedEdgeOutput*>(search.getPath()->getTail());

    const std::string folder = buildCommaLocale();
    ASSERT_FALSE(folder.empty());
    setenv("LOCPATH", folder.c_str(), 1);
    const char* numeric = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const bool commaActive = numeric && std::string(probe) == "1,5";

    const std::string ivFile = folder + "/mesh.iv", wrlFile = folder + "/mesh.wrl";
    if (commaActive) {
        output->filename = ivFile.c_str();
        output->requestInventorOutput();
        renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 2);
        output->filename = wrlFile.c_str();
        output->requestVrmlOutput();
        renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 2);
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    }
    const std::string stillComma = probe;
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    root->unref();
    if (!commaActive)
        GTEST_SKIP() << "no comma locale could be built on this machine";

    EXPECT_EQ(stillComma, "1,5") << "the writer must leave the program's locale as it found it";
    const std::regex comma("[0-9],[0-9]");
    for (const std::string& file : {ivFile, wrlFile}) {
        SCOPED_TRACE(file);
        const std::string text = slurp(file);
        EXPECT_NE(text.find("0.500000 0.000000 0.000000"), std::string::npos) << text;
        EXPECT_NE(text.find("1.250000 0.000000 0.000000"), std::string::npos) << text;
        EXPECT_NE(text.find("0.000000 2.750000 0.000000"), std::string::npos) << text;
        EXPECT_FALSE(std::regex_search(text, comma)) << text;
    }
    if (std::system(("rm -rf '" + folder + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << folder;
}
