#pragma once
// Shape that draws the current winged-edge mesh (SoWingedEdgeElement) in the mesh's
// visualisation mode, or hands its edges to the line pipeline.
//
// Modes: 1 edges (hidden ones removed with hideBackfaces), 2 flat faces, 3 faces coloured by the
// mesh's curvature measure, 4 an invisible mesh that only fills the depth buffer, 5 the edges
// whose flags word is not 0, 6 faces in three colours by the integer part of the measure,
// 7 principal-curvature crosses, 8 edges without depth test.
//
// Each mode's geometry is kept per GL context, built again when the mesh's listsValid flag is 0
// (a change of mode, sendLines or hideBackfaces clears it too): the faces in buffer objects where
// the context has them (Mesa's llvmpipe draws them from there faster than from a list), the edges
// and curvature crosses (and the faces elsewhere) in display lists.  Both give the same picture.
// The bounding box is kept while listsValid says the mesh is as last drawn.  With
// sendLines the edges of modes 1, 5 and 8 are appended to the current line set instead of being
// drawn.  The node draws in render traversals only; it produces no primitives, so it cannot be
// picked.
#include "lines/BufferedArrays.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbColor.h>
#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class SbWingedEdge;
class SoState;

class SoWingedEdge : public SoShape {
    typedef SoShape inherited;
    SO_NODE_HEADER(SoWingedEdge);

public:
    static void initClass();
    SoWingedEdge();

    SoSFBool sendLines;      // TRUE: the edges go into the current line set instead of being drawn
    SoSFBool hideBackfaces;  // line modes: the faces first fill the depth buffer
    SoSFFloat lineWidth;     // line width and point size in pixels
    SoSFBool antialiasing;   // blended, smoothed lines and points
    SoSFBool fillLineCracks; // the end points of every line also drawn as points

    void GLRender(SoGLRenderAction* action) override;
    // The box of all vertex positions of the mesh; empty without a mesh.
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;

    // Colour of the edge lines (initially white); compiled into the lists.
    void setLineColor(float red, float green, float blue);

    // The mesh this node draws: the state's current winged-edge mesh, or null.
    virtual SbWingedEdge* getWingedEdge(SoState* state);

    // The display lists, and how often each was built by walking the mesh (compiled, filled into
    // a buffer object or, while a render cache was being recorded, drawn directly).
    enum DisplayList { EDGE_LINES, FLAT_FACES, COLORED_FACES, CURVATURE_CROSSES, THREE_COLOR_FACES };
    static constexpr int numDisplayLists = 5;
    int getListBuildCount(DisplayList list) const { return buildCounts[list]; }

    // TRUE (the default): the faces are drawn from buffer objects where the GL context has them;
    // FALSE: from display lists, as in contexts without buffer objects.
    void setFaceBuffers(bool on) { faceBuffers = on; }
    bool getFaceBuffers() const { return faceBuffers; }
    // How often a face drawing was filled into a buffer object.
    int getBufferFillCount(DisplayList list) const { return fillCounts[list]; }
    // How often the bounding box was computed by walking the vertices.
    int getBoxComputeCount() const { return boxComputations; }

protected:
    ~SoWingedEdge() override;
    void generatePrimitives(SoAction* action) override;

private:
    // The display lists and face buffers of one GL context and the mesh generation each was
    // built for (only the face drawings use buffers).
    struct ContextLists {
        int context = -1;
        unsigned int base = 0;
        std::uint64_t compiled[numDisplayLists] = {0, 0, 0, 0, 0};
        BufferedArrays buffers[numDisplayLists];
        std::uint64_t filled[numDisplayLists] = {0, 0, 0, 0, 0};
    };

    ContextLists* listsFor(SoState* state);
    // Calls the list when it is current in this context; otherwise builds it with draw().
    template <class Draw>
    void useList(SoState* state, DisplayList list, Draw draw);
    // Draws a face drawing from this context's buffer, filled by record(sink) with arrays of the
    // given values (room made for the expected number of vertices) when it is not current; from
    // the display list (useList) where buffers cannot serve: without buffer objects, in feedback
    // or selection mode, while a render cache is being recorded, or with faceBuffers FALSE.
    template <class Record>
    void useFaces(SoState* state, DisplayList list, unsigned values, std::size_t expected,
                  Record record);
    static void contextDestroyed(std::uint32_t context, void* closure);

    void drawFlatFaces(SoState* state, SbWingedEdge& mesh);
    void drawEdgeLines(SoState* state, SbWingedEdge& mesh, bool onlyFlagged);
    void drawColoredFaces(SoState* state, SbWingedEdge& mesh);
    void drawThreeColorFaces(SoState* state, SbWingedEdge& mesh);
    void drawCurvatureCrosses(SoState* state, SbWingedEdge& mesh);
    void sendEdges(SoState* state, SbWingedEdge& mesh, bool onlyFlagged);
    void edgesOrLines(SoState* state, SbWingedEdge& mesh, bool onlyFlagged);

    std::vector<ContextLists> contexts;
    // Counts the changes of mesh content the node has seen (listsValid found 0, another mesh).
    std::uint64_t generation = 0;
    const SbWingedEdge* lastMesh = nullptr;
    // The mesh content every shape node shares: a shape that finds listsValid 0 takes a new
    // number for the mesh, so another shape that comes later in the scene and sets listsValid
    // again cannot hide the change from this one.
    static std::unordered_map<const SbWingedEdge*, std::uint64_t> contentGenerations;
    static std::uint64_t lastContentGeneration;
    std::uint64_t seenContent = 0;

    // sendLines: the published line set and the mesh edges as line vertices and indices.
    std::vector<SbVec3f> lineCoords;
    std::vector<std::int32_t> lineIndices;
    std::vector<SbVec3f> edgeVertices;
    std::vector<std::int32_t> edgeIndices;
    std::uint64_t edgeGeneration = 0;

    SbColor lineColor;
    SbColor faceColor;
    int lastMode = -1;
    bool lastSendLines = false;
    bool lastHideBackfaces = false;
    int buildCounts[numDisplayLists] = {0, 0, 0, 0, 0};
    int fillCounts[numDisplayLists] = {0, 0, 0, 0, 0};
    bool faceBuffers = true;

    // The bounding box, kept for the mesh content it was computed from.
    SbBox3f keptBox;
    const SbWingedEdge* boxMesh = nullptr;
    std::uint64_t boxContent = 0;
    int boxComputations = 0;
};
