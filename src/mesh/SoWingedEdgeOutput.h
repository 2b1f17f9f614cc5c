#pragma once
// Writes the current winged-edge mesh to a text file once per request: as VRML 2.0 with one
// indexed face set per object, or as Inventor 2.1 ASCII with a Coordinate3, a Normal and an
// IndexedTriangleStripSet of three-index strips per object, which the generator reads back.
// The file is "output.wrl" when filename is empty, for both formats.
#include <Inventor/fields/SoSFString.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>

class SoWingedEdgeOutput : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoWingedEdgeOutput);

public:
    static void initClass();
    SoWingedEdgeOutput();

    SoSFString filename;

    // The next render or callback traversal writes the file in the format.
    void requestVrmlOutput();
    void requestInventorOutput();
    // Whether a request waits for its traversal, and dropping it unwritten.
    bool isArmed() const { return !done; }
    void cancelRequest() { done = true; }

    // Set by every write: true when the whole file was written and closed.
    bool written = false;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void doAction(SoAction* action) override;

protected:
    ~SoWingedEdgeOutput() override;

private:
    bool done = true;
    std::int32_t format = 1; // 1 VRML, 2 Inventor
};
