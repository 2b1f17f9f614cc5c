#pragma once
// A node that only carries a time value for field connections (for instance from the real-time
// field to several animated nodes).  It takes no part in any traversal.
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoTimeManager : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoTimeManager);

public:
    static void initClass();
    SoTimeManager();

    SoSFTime time;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void getBoundingBox(SoGetBoundingBoxAction* action) override;
    void pick(SoPickAction* action) override;

protected:
    ~SoTimeManager() override;
};
