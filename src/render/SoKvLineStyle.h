#pragma once
// A node without fields or behaviour, so that scene files naming it read: every action does what
// the node base class does.
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoKvLineStyle : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoKvLineStyle);

public:
    static void initClass();
    SoKvLineStyle();

protected:
    ~SoKvLineStyle() override;
};
