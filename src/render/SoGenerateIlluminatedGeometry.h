#pragma once
// Computes a diffuse light value between 0 and 1 for every vertex of an indexed triangle-strip
// geometry and publishes the values in SoIlluminatedGeometryElement, for a cartoon shader or an
// alpha screen shape further on.
//
// The lights are the switched-on lights of the state: read from OpenGL in GL render, taken from
// the light element (with their matrices) in the callback action, which needs no GL context.
// Both give eye-space lights; vertices and normals are taken to eye space by the model and
// viewing matrices (normals by the inverse transpose, then normalised), so a value is the cosine
// of the angle between light and normal whatever the camera or a scale above the geometry.
// A directional light adds -(d . N) when positive; a point light (spot exponent 0) adds
// (L - P) . N, the vector to the light unnormalised; the sum is clamped to 1.
#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <vector>

class SoState;

class SoGenerateIlluminatedGeometry : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoGenerateIlluminatedGeometry);

public:
    static void initClass();
    SoGenerateIlluminatedGeometry();

    SoMFInt32 normalIndex; // as long as coordIndex: the normal of every vertex by index
    SoMFInt32 coordIndex;  // triangle strips separated by -1

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoGenerateIlluminatedGeometry() override;

    // Collects the switched-on lights of the state in eye space, at most maxLights of them.
    void collectLights(SoState* state);
    // The light value of eye-space point p with unit eye-space normal n.
    float illumination(const SbVec3f& p, const SbVec3f& n) const;

private:
    void collectGLLights();
    void collectElementLights(SoState* state);

    int32_t maxLights = 8;
    // The collected lights, eye space: unit directions the directional lights shine along, and
    // the positions of the point lights.
    std::vector<SbVec3f> directions;
    std::vector<SbVec3f> pointPositions;
    // One value per vertex of the last traversal; the element points into it.
    std::vector<float> lightValues;
    bool reportedIndices = false;
};
