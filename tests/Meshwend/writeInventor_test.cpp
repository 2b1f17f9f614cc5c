// The written Inventor file, text for text.
#include "Fixture3ds.h"

#include <gtest/gtest.h>

using namespace fixture3ds;

namespace {

// Everything written before the first point: the header lines, shape hints, one diffuse colour,
// and the opening of the Coordinate3 point list.
const std::string head = "#Inventor V2.1 ascii\n#Meshwend v0.1a\n\nSeparator {\n\tShapeHints {\n"
                         "\t\tvertexOrdering\tCOUNTERCLOCKWISE\n\t\tshapeType\tSOLID\n\t\tfaceType\tCONVEX\n\t}\n"
                         "\tMaterial {\n\t\tdiffuseColor\t0.3451 0.3451 0.8824\n\t}\n\tCoordinate3 {\n\tpoint [\n";
// The point list is closed by "]" after its last point, so this text starts by closing Coordinate3
// and ends by opening the coordIndex list.
const std::string middle = "\t}\n\tMaterialBinding {\n\t\tvalue\tOVERALL\n\t}\n\tIndexedTriangleStripSet {\n"
                           "\tcoordIndex [\n";
// The file ends after the outer Separator's brace, with no final newline.
const std::string tail = "\t}\n}";

} // namespace

TEST(writeInventor, OneTriangleWithAnUnusedVertex)
{
    // Point 3 is in no triangle but is still written, so unused points stay in the list.
    const Conversion run = convert(model({{0, 0, 0}, {1.5f, -2.25f, 1e6f}, {0.1234567f, 1, -0.0000004f}, {7, 8, 9}},
                                  {{0, 1, 2}}));
    EXPECT_EQ(run.exitCode, 0);
    // Points print with six decimals, so 0.1234567 becomes 0.123457 and -0.0000004 becomes
    // -0.000000; the triangle 0, 1, 2 is written as the strip 2, 0, 1.
    EXPECT_EQ(run.file, head +
                            "\t\t0.000000 0.000000 0.000000,\n"
                            "\t\t1.500000 -2.250000 1000000.000000,\n"
                            "\t\t0.123457 1.000000 -0.000000,\n"
                            "\t\t7.000000 8.000000 9.000000]\n" +
                            middle + "\t\t2, 0, 1, -1 ]\n" + tail);
}

TEST(writeInventor, EightIdsALine)
{
    // Two lone triangles: exactly eight ids make one line ending " ]".
    const Conversion eight = convert(model(points(6), {{0, 1, 2}, {3, 4, 5}}));
    EXPECT_NE(eight.file.find(middle + "\t\t2, 0, 1, -1, 5, 3, 4, -1 ]\n" + tail), std::string::npos) << eight.file;

    // Nine ids: a full line ending with "," and a last line with only the final -1.
    const Conversion nine = convert(model(points(7), {{0, 1, 2}, {1, 0, 3}, {4, 5, 6}}));
    // The second triangle shares the edge 0–1 with the first, so it adds only id 3 to that strip.
    EXPECT_NE(nine.file.find(middle + "\t\t2, 0, 1, 3, -1, 6, 4, 5,\n\t\t-1 ]\n" + tail), std::string::npos)
        << nine.file;

    // Seventeen ids: two full lines and one.
    const Conversion seventeen = convert(model(points(12), {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {1, 0, 6}}));
    // The fifth triangle, 1, 0, 6, joins the first strip rather than starting its own.
    EXPECT_NE(seventeen.file.find(middle + "\t\t2, 0, 1, 6, -1, 5, 3, 4,\n\t\t-1, 8, 6, 7, -1, 11, 9, 10,\n"
                                           "\t\t-1 ]\n" + tail),
              std::string::npos)
        << seventeen.file;
}
