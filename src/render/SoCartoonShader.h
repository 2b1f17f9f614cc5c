#pragma once
// Cartoon shading: turns the current light values (SoIlluminatedGeometryElement) into texture
// coordinates (value, 0), one per vertex, so that a tone texture placed after this node shades
// the geometry in bands.  cartoonStyle sets the texture quality, which selects the texture
// filtering: CRISP keeps the tone bands sharp.
#include <Inventor/SbVec2f.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <vector>

class SoCartoonShader : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoCartoonShader);

public:
    static void initClass();
    SoCartoonShader();

    enum CartoonStyle {
        CRISP = 0,      // texture quality 0.1: nearest texel, sharp bands
        SMOOTH = 1,     // texture quality 0.6: filtered, blended bands
        ALMOST_REAL = 2 // texture quality 1.0
    };

    SoSFEnum cartoonStyle;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoCartoonShader() override;

private:
    // One coordinate per light value of the current traversal; the element points into it.
    std::vector<SbVec2f> texCoords;
};
