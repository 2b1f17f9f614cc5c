#pragma once
// Lets two line sets be drawn together although line producers replace or extend the current
// set: store mode moves the current line set (coordinates, indices, thickness, density) into the
// store of SoLineMergerElementVz and empties it, merge mode appends the then-current set to the
// store, restore mode publishes the store as the current line set.  Its render and callback
// traversals do not visit its children; other actions treat it as a plain group.
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSubNode.h>

class SoState;

class SoLineMergerVz : public SoGroup {
    typedef SoGroup inherited;
    SO_NODE_HEADER(SoLineMergerVz);

public:
    enum Method { LM_STORE = 0, LM_MERGE = 1, LM_RESTORE = 2 };

    static void initClass();
    SoLineMergerVz();

    SoSFEnum method;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineMergerVz() override;

private:
    void emptyLineSet(SoState* state);
};
