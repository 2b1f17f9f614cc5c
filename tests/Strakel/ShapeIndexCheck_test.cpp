// Which models the index check lets through to Coin's own shapes: indices and vertex counts must
// stay within the points and normals in force for each shape.
#include "ShapeIndexCheck.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char* const triangle = "Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] } ";

} // namespace

TEST(ShapeIndexCheck, RefusesIndicesAndCountsPastThePoints)
{
    struct Case {
        std::string scene;
        bool inRange;
    };
    const std::string t = triangle;
    const Case cases[] = {
        {t + "IndexedTriangleStripSet { coordIndex [0 1 2 -1 2 1 0] }", true},
        {t + "IndexedTriangleStripSet { coordIndex [0 1 3] }", false},
        {t + "IndexedTriangleStripSet { coordIndex [0 1 200000000] }", false}, // Coin hangs
        {t + "IndexedFaceSet { coordIndex [0 1 2 -1 0 1 2000000000] }", false}, // bad_alloc
        {t + "IndexedFaceSet { coordIndex [0 1 -7 2] }", false},
        {t + "IndexedLineSet { coordIndex [0 1 2 3] }", false},
        // Normals: normalIndex must index them; without normals Coin makes its own.
        {t + "Normal { vector [0 0 1] } IndexedTriangleStripSet { coordIndex [0 1 2] "
             "normalIndex [0 0 0] }",
         true},
        {t + "Normal { vector [0 0 1] } IndexedTriangleStripSet { coordIndex [0 1 2] "
             "normalIndex [0 0 90000000] }",
         false}, // Coin faults
        {t + "Normal { vector [0 0 1] } IndexedFaceSet { coordIndex [0 1 2] normalIndex [-1] }",
         true},
        // Counts from startIndex: -1 takes the rest.
        {t + "TriangleStripSet { numVertices [3] }", true},
        {t + "TriangleStripSet { numVertices [-1] }", true},
        {t + "TriangleStripSet { numVertices [3 90000000] }", false}, // Coin hangs
        {t + "TriangleStripSet { startIndex 1 numVertices [3] }", false},
        {t + "FaceSet { numVertices [2147483647 2147483647] }", false},
        {t + "LineSet { numVertices [-5] }", false},
        {t + "PointSet { startIndex 2 numPoints 1 }", true},
        {t + "PointSet { numPoints 4 }", false},
        {t + "QuadMesh { verticesPerColumn 2 verticesPerRow 2 }", false},
        // A shape's own vertex property, and shapes that a traversal does not reach.
        {"IndexedFaceSet { vertexProperty VertexProperty { vertex [0 0 0, 1 0 0, 0 1 0, 1 1 0] } "
         "coordIndex [0 1 3 2] }",
         true},
        {t + "Switch { IndexedFaceSet { coordIndex [0 1 9] } }", true},
        {t + "Separator { Coordinate3 { point [0 0 0] } } IndexedFaceSet { coordIndex [0 1 2] }",
         true},
        {t + "Separator { Coordinate3 { point [0 0 0] } IndexedFaceSet { coordIndex [0 1 2] } }",
         false},
        {"Cube { } Sphere { }", true},
    };
    for (const Case& c : cases) {
        const std::string text = "#Inventor V2.1 ascii\n" + c.scene;
        SoInput input;
        input.setBuffer(text.c_str(), text.size());
        SoSeparator* scene = SoDB::readAll(&input);
        ASSERT_NE(scene, nullptr) << c.scene;
        scene->ref();
        EXPECT_EQ(shapeIndicesInRange(scene), c.inRange) << c.scene;
        scene->unref();
    }
}

TEST(ShapeIndexCheck, NamesTheFirstBadEntryAndCountsTheShapesThatGiveFaces)
{
    struct Case {
        std::string scene;
        std::string firstBad;
        int faceShapes;
    };
    const std::string t = triangle;
    const Case cases[] = {
        {t + "IndexedFaceSet { coordIndex [0 1 2] } TriangleStripSet { numVertices [3] }", "", 2},
        {t + "IndexedTriangleStripSet { coordIndex [0 1 200000000] }",
         "IndexedTriangleStripSet coordIndex 200000000 (3 points)", 0},
        {t + "IndexedFaceSet { coordIndex [0 1 -7 2] }", "IndexedFaceSet coordIndex -7 (3 points)",
         0},
        // The first bad shape is named; the good ones around it still count.
        {t + "IndexedFaceSet { coordIndex [0 1 2] } IndexedFaceSet { coordIndex [0 1 5] } "
             "IndexedFaceSet { coordIndex [0 1 9] }",
         "IndexedFaceSet coordIndex 5 (3 points)", 1},
        {t + "Normal { vector [0 0 1] } IndexedTriangleStripSet { coordIndex [0 1 2] "
             "normalIndex [0 0 90000000] }",
         "IndexedTriangleStripSet normalIndex 90000000 (1 normals)", 0},
        {t + "TriangleStripSet { numVertices [3 90000000] }",
         "TriangleStripSet numVertices 90000000 (3 points)", 0},
        {t + "TriangleStripSet { startIndex -2 numVertices [3] }",
         "TriangleStripSet startIndex -2 (3 points)", 0},
        {t + "LineSet { numVertices [-5] }", "LineSet numVertices -5 (3 points)", 0},
        {t + "PointSet { numPoints 4 }", "PointSet numPoints 4 (3 points)", 0},
        {t + "QuadMesh { verticesPerColumn 2 verticesPerRow 2 }",
         "QuadMesh verticesPerColumn 2 (3 points)", 0},
        // No faces: nothing but points and lines, shapes without vertices, or no shape at all.
        {t + "PointSet { } LineSet { numVertices [3] } IndexedLineSet { coordIndex [0 1] }", "", 0},
        {t + "IndexedFaceSet { coordIndex [-1] } TriangleStripSet { numVertices [0] }", "", 0},
        {t + "Material { }", "", 0},
        {t + "Switch { IndexedFaceSet { coordIndex [0 1 2] } }", "", 0},
        // Shapes that make their own vertices give faces.
        {"Cube { } Sphere { }", "", 2},
        {t + "FaceSet { }", "", 1}, // numVertices -1: the rest of the points
    };
    for (const Case& c : cases) {
        const std::string text = "#Inventor V2.1 ascii\n" + c.scene;
        SoInput input;
        input.setBuffer(text.c_str(), text.size());
        SoSeparator* scene = SoDB::readAll(&input);
        ASSERT_NE(scene, nullptr) << c.scene;
        scene->ref();
        const ShapeIndexReport report = checkShapeIndices(scene);
        EXPECT_EQ(report.firstBadIndex, c.firstBad) << c.scene;
        EXPECT_EQ(report.faceShapes, c.faceShapes) << c.scene;
        EXPECT_EQ(shapeIndicesInRange(scene), c.firstBad.empty()) << c.scene;
        scene->unref();
    }
}
