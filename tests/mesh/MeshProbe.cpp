#include "MeshProbe.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void probeCallback(void* data, SoAction* action)
{
    auto* probe = static_cast<MeshProbe*>(data);
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    ++probe->visits;
    probe->mesh = SoWingedEdgeElement::get(action->getState());
    probe->faces = probe->mesh ? probe->mesh->getNumFaces() : -1;
}

} // namespace

MeshProbe::MeshProbe() : node(new SoCallback)
{
    node->ref();
    node->setCallback(probeCallback, this);
}

MeshProbe::~MeshProbe()
{
    node->unref();
}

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
    return ::stat(path.c_str(), &st) == 0;
}

std::string outputPath(const std::string& leaf)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(LUMETRA_TEST_OUTPUT_DIR) + "/" + info->test_suite_name() + "." +
                       info->name() + "." + std::to_string(::getpid()) + "." + leaf;
    std::remove(path.c_str());
    return path;
}
