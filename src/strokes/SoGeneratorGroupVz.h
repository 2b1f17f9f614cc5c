#pragma once
// Common action methods of the stroke generator groups (half-edge model, curvature, flow field):
// every traversal publishes the group's result first, and the GL render and callback
// traversals then visit the children.  The result depends on request flags and change stamps
// that no cache can see, so publishing invalidates the render cache.
//
// Not a registered type of its own: a generator group registers "Group" as its Inventor parent
// and only implements `publish`.
#include <Inventor/SoType.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoGroup.h>

class SoState;

class SoGeneratorGroupVz : public SoGroup {
public:
    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoGeneratorGroupVz() override;

    // Brings the result up to date and sets the group's element; called by every traversal.
    virtual void publish(SoAction* action) = 0;
    // Invalidates the render cache when the state has one.
    static void invalidateCache(SoState* state);
    // The start of every publish: false when the traversal's state does not carry the group's
    // element (nothing to publish); otherwise the render cache is invalidated.
    static bool startPublishing(SoState* state, int elementStackIndex);

    // For initClass: registers each element class not registered yet and enables it in the GL
    // render and callback actions.
    template <class... Elements>
    static void enableElements()
    {
        (enableElement<Elements>(), ...);
    }

private:
    template <class Element>
    static void enableElement()
    {
        if (Element::getClassTypeId() == SoType::badType())
            Element::initClass();
        SoGLRenderAction::enableElement(Element::getClassTypeId(), Element::getClassStackIndex());
        SoCallbackAction::enableElement(Element::getClassTypeId(), Element::getClassStackIndex());
    }
};
