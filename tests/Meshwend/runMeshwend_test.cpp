// The converter's command line, console and exit codes, in-process and as the real program.
#include "Fixture3ds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture3ds;

namespace {

const std::string usage = "Meshwend 0.1a - convert 3ds files to striped inventor ascii 2.1\n"
                          "usage: Meshwend <input.3ds> <output.iv>\n";
const std::string outputError = "Meshwend(846): error: output couldnot be written\n";

// Runs the built program through the shell; returns its standard output and exit code.
std::pair<std::string, int> runProgram(const std::string& arguments)
{
    // Arguments are appended unquoted, so the shell splits them at spaces: the case "a b c"
    // reaches the program as three arguments and gets the usage text.
    const std::string command = std::string(MESHWEND_PROGRAM) + " " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    std::size_t n;
    // Reads until fread returns 0, which happens once the program has closed its standard output,
    // so the whole console text is collected in 4096-byte pieces.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    // pclose waits for the program and returns its wait status; a program ended by a signal maps
    // to -1, which no case expects, so such a run fails the comparison.
    const int status = pclose(pipe);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

TEST(runMeshwend, UsageForAnyOtherNumberOfArguments)
{
    // Zero, one and three arguments all print usage and exit with 0: a wrong argument count is not
    // treated as an error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"in.3ds"}, {"in.3ds", "out.iv", "more"}}) {
        const Conversion run = runWith(args);
        EXPECT_EQ(run.console, usage) << args.size() << " arguments";
        EXPECT_EQ(run.exitCode, 0);
    }
}

TEST(runMeshwend, OutputErrors)
{
    const Bytes input = model(points(3), {{0, 1, 2}});
    const std::string folder = freshFolder();
    writeFile(folder + "/in.3ds", input);

    // A folder that does not exist: reported after the input was read.
    Conversion run = runWith({folder + "/in.3ds", folder + "/missing/out.iv"}, folder + "/missing/out.iv");
    EXPECT_EQ(run.console, outputError);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.written);

    // A full disk: the writes only fill the buffer, the flush and the close fail.
    run = runWith({folder + "/in.3ds", "/dev/full"});
    EXPECT_EQ(run.console, outputError);
    EXPECT_EQ(run.exitCode, 1);

    // An input error comes first and creates no output.
    writeFile(folder + "/bad.3ds", "not a 3ds file");
    // The missing folder alone would give an output error, but the bad input is reported first;
    // unlike the output error, that message has no newline at its end.
    run = runWith({folder + "/bad.3ds", folder + "/missing/out.iv"});
    EXPECT_EQ(run.console, "Meshwend(652): Load3ds::not a 3ds file");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(runMeshwend, TheProgramItself)
{
    const std::string folder = freshFolder();
    // The face {0, 0, 1} repeats a point, so the converter warns and drops it; the two remaining
    // faces become the two strips checked at the end.
    writeFile(folder + "/in.3ds", model(points(4), {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}}));
    // The only face is degenerate, so the model ends up empty: a message, no file, and still exit
    // code 0.
    writeFile(folder + "/flat.3ds", model(points(3), {{0, 0, 1}}));
    // Index 7 lies beyond the three points, so the conversion stops with exit code 1 and writes no
    // file.
    writeFile(folder + "/bad.3ds", model(points(3), {{0, 1, 7}}));

    struct Case {
        std::string arguments;
        std::string console;
        int exitCode;
    };
    const Case cases[] = {
        {"", usage, 0},
        {"a b c", usage, 0},
        {folder + "/in.3ds " + folder + "/out.iv", "HeModel::add: ignored degenerated triangle\n", 0},
        {folder + "/flat.3ds " + folder + "/flat.iv", "HeModel::add: ignored degenerated triangle\n"
                                                      "empty model. no output written\n", 0},
        {folder + "/bad.3ds " + folder + "/bad.iv", "Meshwend(419): HeModel::add: vertex undefined", 1},
        {folder + "/none.3ds " + folder + "/none.iv", "Meshwend(649): Load3ds::cannot open file", 1},
        {folder + "/in.3ds /dev/full", "HeModel::add: ignored degenerated triangle\n" + outputError, 1},
    };
    for (const Case& c : cases) {
        const auto [console, exitCode] = runProgram(c.arguments);
        EXPECT_EQ(console, c.console) << c.arguments;
        EXPECT_EQ(exitCode, c.exitCode) << c.arguments;
    }
    EXPECT_EQ(coordIndex(readFile(folder + "/out.iv")), (std::vector<int>{2, 0, 1, -1, 3, 0, 2, -1}));
    // access returns nonzero when the path does not exist, so neither the empty nor the failed
    // conversion left an output file.
    EXPECT_NE(access((folder + "/flat.iv").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "/bad.iv").c_str(), F_OK), 0);
}
