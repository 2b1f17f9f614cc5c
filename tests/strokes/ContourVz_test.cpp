// Contour elements: the polygon points of lines and arcs (piece counts, an arc without span),
// the PDF path calls they make, and every element back in its pool after emitting.
#include "PdfTools.h"
#include "TestFiles.h"

#include "kits/cpdflib.h"
#include "strokes/ContourArcVz.h"
#include "strokes/ContourLineVz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const float pi = 3.14159265358979f;

ContourArcVz* newArc(float cx, float cy, float r, float a0, float a1)
{
    ContourArcVz* arc = ContourArcVz::pool.alloc();
    arc->cx = cx;
    arc->cy = cy;
    arc->radius = r;
    arc->angle0 = a0;
    arc->angle1 = a1;
    return arc;
}

ContourLineVz* newLine(float x, float y)
{
    ContourLineVz* line = ContourLineVz::pool.alloc();
    line->x = x;
    line->y = y;
    return line;
}

} // namespace

TEST(ContourVz, ArcPolygonPoints)
{
    const struct {
        float radius, a0, a1;
        int pieces;
    } cases[] = {
        {1.0f, 0.0f, pi, 2},             // a quarter turn per piece at least
        {10.0f, 0.0f, pi, 11},           // 10 pi / 3 pixels
        {10.0f, pi, 0.0f, 11},           // backwards: the same count
        {30.0f, -pi / 2, pi / 2, 32},
        {5.0f, 1.0f, 1.0f, 0},           // no span: its start point
    };
    const int livePoints = ContourLineVz::pool.live(), liveArcs = ContourArcVz::pool.live();
    for (const auto& c : cases) {
        std::vector<ArtVpath> path;
        ContourElementVz* arc = newArc(2.0f, 3.0f, c.radius, c.a0, c.a1);
        ContourLineVz* line = newLine(7.0f, 8.0f);
        arc->next = line;
        ContourElementVz* next = arc->emitVpath(path);
        EXPECT_EQ(next, line);
        ASSERT_EQ(int(path.size()), c.pieces + 1) << c.radius;
        for (int i = 0; i <= c.pieces; ++i) {
            const float t = c.pieces ? float(i) / float(c.pieces) : 0.0f;
            const float a = (1 - t) * c.a0 + t * c.a1;
            EXPECT_EQ(path[i].code, ART_LINETO);
            EXPECT_NEAR(path[i].x, 2.0 + c.radius * std::cos(a), 1e-4) << c.radius << " " << i;
            EXPECT_NEAR(path[i].y, 3.0 + c.radius * std::sin(a), 1e-4) << c.radius << " " << i;
        }
        EXPECT_EQ(next->emitVpath(path), nullptr);
        EXPECT_EQ(path.back().x, 7.0);
        EXPECT_EQ(path.back().y, 8.0);
    }
    EXPECT_EQ(ContourLineVz::pool.live(), livePoints);
    EXPECT_EQ(ContourArcVz::pool.live(), liveArcs);
}

TEST(ContourVz, PdfPathCalls)
{
    // A contour of an arc and a point: the arc starts the path with a move, the point lines to
    // it; the page shows the filled half disc.
    const std::string path = outputPath("pdf");
    CPDFdoc* pdf = cpdf_open(0, nullptr);
    cpdf_init(pdf);
    cpdf_pageInit(pdf, 1, 0, "0 0 100 100", "0 0 100 100");
    ContourElementVz* arc = newArc(50, 50, 40, 0, pi);
    arc->next = newLine(50, 50);
    ContourElementVz* e = arc->emitPdf(pdf, true);
    EXPECT_EQ(e->emitPdf(pdf, false), nullptr);
    cpdf_closepath(pdf);
    cpdf_fill(pdf);
    cpdf_finalizeAll(pdf);
    ASSERT_EQ(cpdf_savePDFmemoryStreamToFile(pdf, path.c_str()), 0);
    cpdf_close(pdf);
    EXPECT_TRUE(pdfIsValid(path));
    const std::vector<PdfOperation> ops = pdfOperations(pdfPageContent(path));
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops.front().op, "m");
    EXPECT_EQ(ops.front().operands, (std::vector<std::string>{"90", "50"}));
    const GreyImage page = renderPdfPage(path);
    EXPECT_LT(page.at(50, 100 - 1 - 70), 64);  // inside the upper half disc
    EXPECT_GT(page.at(50, 100 - 1 - 30), 192); // below the centre: empty
}
