/*
 * Converts a 3DS file into an Inventor file by running an external converter as a child process,
 * then reads that file back with Coin's reader and copies the first Coordinate3 points and the
 * first IndexedTriangleStripSet coordIndex into a StripModel. load builds the input path from the
 * configured models directory and a name, then hands it to convert. convert names its output after
 * the running test and the input's stem, deletes that file once it has been read, and reports
 * every failure through the error string. triangles splits a strip index list back into separate
 * triangles with the renderer's winding.
 */
#include "SampleModel.h"

#include "TestFiles.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The child gets the test process's environment through this global, which posix_spawn takes as
// its last argument.
extern char** environ;

namespace {

// A default search action returns the first node of the given type met in a depth-first walk, or
// null when there is none. The returned node is not referenced, so it lives only as long as root
// holds it.
SoNode* findFirst(SoNode* root, SoType type)
{
    SoSearchAction search;
    search.setType(type);
    search.apply(root);
    return search.getPath() ? search.getPath()->getTail() : nullptr;
}

// Runs the converter on input and output, without a shell; its console goes to /dev/null.
bool runConverter(const std::string& input, const std::string& output, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file action reopens the child's standard output on /dev/null before the program starts.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = LUMETRA_MESHWEND;
    // const_cast is needed because posix_spawn takes non-const char pointers; the three strings
    // outlive the call.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(input.c_str()),
                    const_cast<char*>(output.c_str()), nullptr};
    pid_t pid = 0;
    // A non-zero result means the child never started. The file actions are released in either
    // case, before the result is checked.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot start " + program;
        return false;
    }
    int status = 0;
    // Success needs waitpid to reap this child, a normal exit and exit status 0. A child killed by
    // a signal and a non-zero exit status both count as failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = program + " failed on " + input;
        return false;
    }
    return true;
}

} // namespace

bool SampleModel::load(const std::string& name, StripModel& model, std::string& error)
{
    return convert(std::string(LUMETRA_MODELS) + "/" + name + ".3ds", model, error);
}

bool SampleModel::convert(const std::string& input, StripModel& model, std::string& error)
{
    // Example: "/data/a.b.3ds" gives the stem "a.b.3ds", then "a.b" once the part after the last
    // dot is cut, and the output "sample-a.b.iv" under the test output path. Without a slash, the
    // whole input is the stem.
    const std::size_t slash = input.find_last_of('/');
    const std::string stem = input.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string output = outputPath("sample-" + stem.substr(0, stem.rfind('.')) + ".iv");
    if (!runConverter(input, output, error))
        return false;
    SoInput in;
    const bool opened = in.openFile(output.c_str(), TRUE);
    SoSeparator* root = opened ? SoDB::readAll(&in) : nullptr;
    in.closeFile();
    // The converted file is removed whether or not reading succeeded.
    std::remove(output.c_str());
    if (!root) {
        error = "Coin cannot read the conversion of " + input;
        return false;
    }
    // The reference keeps the graph alive while its fields are copied; the unref at the end frees
    // it.
    root->ref();
    const auto* points = static_cast<SoCoordinate3*>(findFirst(root, SoCoordinate3::getClassTypeId()));
    const auto* strips = static_cast<SoIndexedTriangleStripSet*>(
        findFirst(root, SoIndexedTriangleStripSet::getClassTypeId()));
    if (points && strips) {
        // The model is reset first, so normals and normalIndex come out empty rather than kept
        // from an earlier value.
        model = StripModel();
        model.coordinates.assign(points->point.getValues(0), points->point.getValues(0) + points->point.getNum());
        model.coordIndex.assign(strips->coordIndex.getValues(0),
                                strips->coordIndex.getValues(0) + strips->coordIndex.getNum());
    } else {
        error = "no Coordinate3 and IndexedTriangleStripSet in the conversion of " + input;
    }
    root->unref();
    // On failure the model is left exactly as it was passed in.
    return points && strips;
}

// i runs one past the end, so the last strip is closed even when no -1 follows it. Each strip
// range [start, i) of length L yields L - 2 triangles, and triangles at odd positions swap their
// first two corners. Example: strip 0 1 2 3 gives (0, 1, 2) and (2, 1, 3). Triangles with a
// repeated corner, such as the ones facesReversed adds, are dropped.
std::vector<std::array<std::int32_t, 3>> SampleModel::triangles(const StripModel& model)
{
    std::vector<std::array<std::int32_t, 3>> out;
    std::size_t start = 0;
    const std::vector<std::int32_t>& ids = model.coordIndex;
    for (std::size_t i = 0; i <= ids.size(); ++i) {
        if (i < ids.size() && ids[i] != -1)
            continue;
        for (std::size_t t = start; t + 2 < i; ++t) {
            const bool odd = (t - start) % 2 == 1;
            const std::array<std::int32_t, 3> f = odd ? std::array<std::int32_t, 3>{ids[t + 1], ids[t], ids[t + 2]}
                                                      : std::array<std::int32_t, 3>{ids[t], ids[t + 1], ids[t + 2]};
            if (f[0] != f[1] && f[1] != f[2] && f[2] != f[0])
                out.push_back(f);
        }
        start = i + 1;
    }
    return out;
}
