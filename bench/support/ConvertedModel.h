#pragma once
// A sample model as a user gets it: data/models/<name>.3ds converted by the Meshwend program
// into an Inventor file, read back with Coin's reader (SoDB::init first) and built into a mesh.
// The benchmark defines MESHWEND_PROGRAM, MODELS_INPUT and MODELS_OUTPUT.
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ConvertedModel {

template <class T>
T* findIn(SoNode* root)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId());
    search.apply(root);
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}

// The converted model's strips; throws std::runtime_error when a step fails.
inline StripModel strips(const std::string& name)
{
    mkdir(MODELS_OUTPUT, 0755);
    const std::string input = std::string(MODELS_INPUT) + "/" + name + ".3ds";
    const std::string output = std::string(MODELS_OUTPUT) + "/" + name + ".iv";
    std::vector<char*> argv = {const_cast<char*>(MESHWEND_PROGRAM), const_cast<char*>(input.c_str()),
                               const_cast<char*>(output.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, MESHWEND_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("Meshwend could not convert " + input);

    SoInput in;
    if (!in.openFile(output.c_str()))
        throw std::runtime_error("cannot open " + output);
    SoSeparator* root = SoDB::readAll(&in);
    if (!root)
        throw std::runtime_error("cannot read " + output);
    root->ref();
    const SoCoordinate3* coordinates = findIn<SoCoordinate3>(root);
    const SoIndexedTriangleStripSet* set = findIn<SoIndexedTriangleStripSet>(root);
    if (!coordinates || !set) {
        root->unref();
        throw std::runtime_error("no strips in " + output);
    }
    StripModel model;
    for (int i = 0; i < coordinates->point.getNum(); ++i)
        model.coordinates.push_back(coordinates->point[i]);
    for (int i = 0; i < set->coordIndex.getNum(); ++i)
        model.coordIndex.push_back(set->coordIndex[i]);
    root->unref();
    return model;
}

// The converted model built into a mesh of one object.
inline std::unique_ptr<SbWingedEdge> mesh(const std::string& name)
{
    auto m = std::make_unique<SbWingedEdge>();
    strips(name).buildInto(*m);
    return m;
}

} // namespace ConvertedModel
