#pragma once
// Common base of the nodes that transform or write the current line set.  It contributes the
// field modifyMethod, which tells a subclass whether its lengths are measured in screen units,
// pixels or object space, and the convention that a line node does its work in doAction and runs
// it in render and callback traversals.  The base node itself does nothing.
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoLineModifier : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoLineModifier);

public:
    static void initClass();
    SoLineModifier();

    enum ModifyMethod { SCREEN_BASED = 0, PIXEL_BASED = 1, OBJECT_BASED = 2 };

    SoSFEnum modifyMethod;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineModifier() override;
};

// Registration of a line modifier subclass, used in its initClass in place of SO_NODE_INIT_CLASS:
// the type's registered parent is "Node" (as for every line node), while the field data starts
// from SoLineModifier's, so modifyMethod is the subclass's first field.
#define LUMETRA_LINE_MODIFIER_INIT_CLASS(_class_)                                                  \
    LUMETRA_LINE_NODE_INIT_CLASS(_class_, SoLineModifier, &_class_::createInstance)

// The same for a class further down (its field data starting from _fieldParent_'s) and for an
// abstract class (_createInstance_ NULL).
#define LUMETRA_LINE_NODE_INIT_CLASS(_class_, _fieldParent_, _createInstance_)                     \
    do {                                                                                           \
        _class_::classTypeId =                                                                     \
            SoType::createType(SoNode::getClassTypeId(), SO__QUOTE(_class_), _createInstance_,     \
                               (uint16_t)SoNode::getNextActionMethodIndex());                      \
        SoNode::incNextActionMethodIndex();                                                        \
        _class_::parentFieldData = _fieldParent_::getFieldDataPtr();                               \
        cc_coin_atexit_static_internal(_class_::atexit_cleanup);                                   \
    } while (0)
