#pragma once
// Chooses every output pixel from one of two images by the brightness of the input pixel:
// brighter than threshold takes A's pixel, otherwise B's.  Recomputes in the GL render after
// input, A or B changed; threshold alone does not make the node recompute.
#include "render/SoImageModifier.h"

#include <Inventor/fields/SoSFInt32.h>

class SoImageSelector : public SoImageModifier {
    typedef SoImageModifier inherited;
    SO_NODE_HEADER(SoImageSelector);

public:
    static void initClass();
    SoImageSelector();

    SoSFImage A;         // taken where the input is brighter than threshold
    SoSFImage B;         // taken elsewhere
    SoSFInt32 threshold; // brightness (R + G + B) / 3 to exceed

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoImageSelector() override;

private:
    void select();

    std::unique_ptr<SoFieldSensor> sensorA;
    std::unique_ptr<SoFieldSensor> sensorB;
};
