/*
 * Helpers for tests that touch the file system and the locale. outputPath gives each test a
 * per-test, per-process file name in the shared output directory. InTemporaryFolder switches the
 * working directory to a fresh folder under /tmp, then empties it, removes it and switches back
 * when destroyed. InGermanLocale builds a German locale with localedef once into the output
 * directory, switches the whole process to it and restores the previous locale afterwards.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // Any path that stat succeeds on counts, directories included.
    return ::stat(path.c_str(), &st) == 0;
}

std::string outputPath(const std::string& leaf)
{
    ::mkdir(LUMETRA_TEST_OUTPUT_DIR, 0755);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized tests' names hold slashes ("Modes/Suite.Test/Ratio"): still one file name.
    // Outside a test (a benchmark loading a sample model) the program's files share one name.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                            : std::string("outside-tests");
    // Example: test Modes/Suite.Test/Ratio in process 42 with leaf x.iv gives
    // <dir>/Modes_Suite.Test_Ratio.42.x.iv.
    std::replace(name.begin(), name.end(), '/', '_');
    std::string path = std::string(LUMETRA_TEST_OUTPUT_DIR) + "/" + name + "." +
                       std::to_string(::getpid()) + "." + leaf;
    // A file of the same name left by an earlier run is deleted, so a test never reads stale
    // output.
    std::remove(path.c_str());
    return path;
}

InTemporaryFolder::InTemporaryFolder()
{
    char pattern[] = "/tmp/lumetra-output-XXXXXX";
    // mkdtemp replaces the X's in place. If it fails, the folder is /tmp itself, which the
    // destructor then does not clear.
    const char* made = mkdtemp(pattern);
    folder = made ? made : "/tmp";
    char here[4096];
    // The current directory is saved so the destructor can return to it, or to / if it could not
    // be read.
    previous = getcwd(here, sizeof here) ? here : "/";
    EXPECT_EQ(chdir(folder.c_str()), 0);
}

InTemporaryFolder::~InTemporaryFolder()
{
    EXPECT_EQ(chdir(previous.c_str()), 0);
    if (folder == "/tmp")
        return;
    // Only the folder's direct entries are removed, then the folder itself. rmdir fails if
    // anything remains.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                std::remove((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

std::string germanLocalePath()
{
    ::mkdir(LUMETRA_TEST_OUTPUT_DIR, 0755);
    const std::string root = std::string(LUMETRA_TEST_OUTPUT_DIR) + "/locales";
    // A present LC_NUMERIC means an earlier run has already built the locale.
    const std::string target = root + "/de_DE.utf8";
    if (fileExists(target + "/LC_NUMERIC"))
        return root;
    ::mkdir(root.c_str(), 0755);
    // Built beside the target and moved into place, so runs side by side do not collide.
    const std::string scratch = root + "/build-" + std::to_string(::getpid());
    const std::string command = "localedef -i de_DE -f UTF-8 '" + scratch + "' >/dev/null 2>&1";
    // A non-zero exit from localedef is accepted when the LC_NUMERIC file was still written.
    if (std::system(command.c_str()) != 0 && !fileExists(scratch + "/LC_NUMERIC"))
        return "";
    // rename fails when the target already exists as a non-empty directory, as when another run
    // got there first. The scratch copy is then deleted, and the final check decides from whatever
    // the target now holds.
    if (std::rename(scratch.c_str(), target.c_str()) != 0)
        std::system(("rm -rf '" + scratch + "'").c_str());
    return fileExists(target + "/LC_NUMERIC") ? root : "";
}

InGermanLocale::InGermanLocale()
{
    const std::string locales = germanLocalePath();
    // No German locale could be built, so the constructor returns without switching, and the
    // destructor does nothing unless switched was set.
    if (locales.empty())
        return;
    // The current C locale name is saved before switching so the destructor can restore it
    // exactly.
    previous = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", locales.c_str(), 1);
    try {
        // Sets the C++ global locale (new streams) and the C locale (printf) together.
        std::locale::global(std::locale("de_DE.UTF-8"));
        switched = true;
    } catch (const std::runtime_error&) {
        ::unsetenv("LOCPATH");
        return;
    }
    char probe[32];
    // The probe checks that printf now writes 1.5 with a decimal comma.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the German locale is not in force";
}

InGermanLocale::~InGermanLocale()
{
    if (!switched)
        return;
    // Resetting the C++ global locale to classic also sets the C locale to "C". setlocale then
    // restores the exact earlier C locale.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, previous.c_str());
    ::unsetenv("LOCPATH");
}
