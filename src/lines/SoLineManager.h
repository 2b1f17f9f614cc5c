#pragma once
// Injects a line set written in the scene file into the line pipeline: its coordinates and index
// list replace the current line set, its normals (one per line vertex) the current normals.  The
// per-vertex line attributes that described the replaced set are cleared.
#include "lines/LineIndexCheck.h"

#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <vector>

class SoLineManager : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoLineManager);

public:
    static void initClass();
    SoLineManager();

    SoMFVec3f coordinates;
    SoMFInt32 coordinateIndices;
    SoMFVec3f normals;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineManager() override;

private:
    // Whether the fields differ from those the last traversal published; remembers them.
    bool fieldsChanged();

    LineIndexCheck checked; // the published index list: the field's, or its repaired copy

    // What the last traversal published from, so messages are printed once per field value.
    std::vector<int32_t> seenIndices;
    int32_t seenCoordinates = -1;
    int32_t seenNormals = -1;
};
