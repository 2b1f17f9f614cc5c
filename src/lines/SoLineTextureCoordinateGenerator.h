#pragma once
// Gives every line vertex of the current line set a texture coordinate along its polyline: the
// normalised screen arc length (0 at the first vertex, 1 at the last), one value per line vertex.
// Every textureMethod gives this arc length.  The coordinates and the index list are not changed.
#include "lines/LineOutputBuilder.h"
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"

#include <Inventor/fields/SoSFEnum.h>

class SoLineTextureCoordinateGenerator : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineTextureCoordinateGenerator);

public:
    static void initClass();
    SoLineTextureCoordinateGenerator();

    // Registered under the enumeration type name "ThickenMethod" (its own table: the thickener's
    // values of that name are not disturbed).
    enum TextureMethod {
        LINE_LENGTH = 0,    // the arc length along the polyline
        TEXTURE_LENGTH = 1, // as LINE_LENGTH
        PER_SEGMENT = 2     // as LINE_LENGTH
    };

    SoSFEnum textureMethod;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineTextureCoordinateGenerator() override;

private:
    LineOutputBuilder lineSet;             // reads the incoming set
    PublishedLineArray<float> textureCoords; // the published values
};
