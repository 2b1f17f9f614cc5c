#pragma once
// Turns the flow field into pen strokes: on a GL render traversal, when the half-edge model or the
// flow field changed or `computed` was cleared, it traces evenly spaced streamlines over the
// model's surface (seeds at triangle centroids, each stroke traced both ways along the field
// until it comes within the separation of a stroke, leaves the mesh, crosses a sharp edge or
// reaches a limit, new seeds beside every accepted stroke), then publishes the strokes as the
// current line set with one triangle and one taper value per stroke vertex.  It replaces the
// incoming line set without reading it.
#include "base/streamlines/StreamlineSeed.h"
#include "base/streamlines/StreamlineTracer.h"
#include "base/support/ChangeStamp.h"
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>
#include <Inventor/system/inttypes.h>

#include <cstddef>
#include <memory>
#include <vector>

class HeTriangle;
class SbFlowFieldVz;
class SbHeModelVz;
class SoState;
class StrokeCollider;

// The tracing, seeding and taper are StreamlineTracer's; the node derives the lengths from its
// fields and the model, and publishes the strokes.
class SoStreamlinerVz : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoStreamlinerVz);

public:
    enum TaperMethod { TM_NONE = 0, TM_SPHERE = 1, TM_PLANE = 2, TM_PLANE_AVG = 3 };

    static void initClass();
    SoStreamlinerVz();

    SoSFBool doComputation;
    SoSFFloat seperationDist; // (spelled so in scene files)
    SoSFFloat probeDist;
    SoSFFloat sharpEdge;
    SoSFFloat maxBend;
    SoSFFloat minLength;
    SoSFFloat maxLength;
    SoSFFloat stepSize;
    SoSFEnum taperMethod;

    void GLRender(SoGLRenderAction* action) override;
    void doAction(SoAction* action) override;

    // Cleared by the application to force a recomputation.
    bool computed;

    // The taper of a stroke vertex by the tracer's measures with the derived lengths of the last
    // computation (see StreamlineTracer::taperSphere and the others).
    float taperSphere(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T, const StrokeCollider& strokes,
                      int32_t k) const;
    float taperPlane(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T, const StrokeCollider& strokes,
                     int32_t k) const;
    float taperPlaneAverage(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                            const StrokeCollider& strokes, int32_t k) const;

    // Derived lengths of the last computation, in object units.
    float separation = 0.0f;
    float separationSq = 0.0f;
    float probe = 0.0f;
    float probeSq = 0.0f;
    float sharpCosine = 0.0f;
    float bendLimit = 0.0f; // degrees
    float minStrokeLength = 0.0f;
    float maxStrokeLength = 0.0f;
    float stepLength = 0.0f;

    // Progress rules of one stroke.  A direction ends after stallSteps steps in a row that each
    // move less than stallLength (a thousandth of the separation).  A stroke may take
    // progressPasses passes, and as many again each time one of its directions gets a
    // separation (in a straight line) from where it last did; sound strokes take a few dozen
    // passes for such a separation at most.
    static constexpr int stallSteps = StreamlineTracer::stallSteps;
    static constexpr std::size_t progressPasses = StreamlineTracer::progressPasses;
    float stallLength = 0.0f;

    // The output of the last computation, published by pointer.
    std::vector<SbVec3f> strokeCoordinates;
    std::vector<int32_t> strokeIndices;
    std::vector<HeTriangle*> strokeTriangles;
    std::vector<float> strokeTaper;

    // The tracer's seeds.
    static MemoryPool<StreamlineSeed>& seedPool;

protected:
    ~SoStreamlinerVz() override;

    // Sets the derived lengths from the fields, the model's scale (its largest extent) and its
    // surface area.
    void deriveLengths(float scale, double area);
    // Seeds, traces and tapers the strokes of the current model and flow field.
    void compute();

private:
    void publish(SoState* state);
    // The field's value, or the default (with a message) when it is not a finite number.
    float finiteValue(const SoSFFloat& field, const char* name, float defaultValue) const;
    // The derived lengths as the tracer takes them.
    StreamlineTracer::Lengths lengths() const;

    const SbHeModelVz* model = nullptr;
    const SbFlowFieldVz* flowField = nullptr;
    ChangeStamp modelSeen = 0;
    ChangeStamp flowFieldSeen = 0;
    float lengthTolerance = 0.001f; // small lengths of the tests, relative to the separation
    float smallLength = 1e-6f;      // the shortest length that counts

    // Keeps its working storage from one computation to the next.
    std::unique_ptr<StreamlineTracer> tracer;
};
