#pragma once
// Holds the drawing settings of the stroke shape and the stroke outputs: copies its fields into
// the LineSettings record it owns and publishes the record in SoLineSettingsElementVz, in render
// and callback traversals.
#include "base/outline/LineSettings.h"

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoLineSettingsVz : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoLineSettingsVz);

public:
    static void initClass();
    SoLineSettingsVz();

    SoSFBool rebalance;     // spread the dots between two solid sections to meet both
    SoSFFloat lineWidth;    // pixels of stroke width per unit of line thickness
    SoSFFloat tolerance;    // squared pixel distance below which vertices merge
    SoSFFloat maxWidth;     // the widest stroke in pixels
    SoSFFloat minDistance;  // dot centre distances, in dot radii
    SoSFFloat maxDistance;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

    // The record published; valid while the node lives.
    const LineSettings& getSettings() const { return settings; }

protected:
    ~SoLineSettingsVz() override;

private:
    LineSettings settings;
};
