// The PDF snapshot: the page fit for each window shape, the information entries, valid files,
// strokes and dots on the page where they were on the screen (rendered with pdftoppm), black
// nonzero fills after the scale and the translation, compression, any locale, and failed writes
// reported with a later arming writing again.
#include "CaptureStdout.h"
#include "PdfTools.h"
#include "StrokeScene.h"
#include "TestFiles.h"

#include "strokes/SoLineOutputPdfVz.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A PDF output after a stroke scene.
struct PdfScene : StrokeScene {
    PdfScene(const std::string& settings, int width, int height)
        : StrokeScene(settings + " SoLineOutputPdfVz {}", width, height)
    {
        output = static_cast<SoLineOutputPdfVz*>(find("SoLineOutputPdfVz"));
    }
    // Arms the output and renders (or applies a callback action); returns what was printed.
    std::string write(const std::string& path, bool render = true)
    {
        output->fileName = path.c_str();
        output->writeRequested = true;
        CaptureStdout capture;
        if (render) {
            StrokeScene::render();
        } else {
            SoCallbackAction callback{SbViewportRegion(short(width), short(height))};
            callback.apply(root);
        }
        return capture.stop();
    }
    SoLineOutputPdfVz* output = nullptr;
};

} // namespace

TEST(LineOutputPdfVz, PageFitsA4AndCarriesTheInformation)
{
    const struct {
        int width, height;
        const char* page;
    } cases[] = {
        {800, 600, "595 x 446 pts"},  {1200, 600, "842 x 421 pts"}, {500, 500, "595 x 595 pts"},
        {842, 595, "595 x 420 pts"},  {843, 595, "842 x 594 pts"},  {600, 800, "595 x 793 pts"},
    };
    for (const auto& c : cases) {
        PdfScene scene("SoLineSettingsVz {} ", c.width, c.height);
        scene.polyline({SbVec2f(0, 0)});
        const std::string path = outputPath("pdf");
        const std::string out = scene.write(path, false); // a callback traversal writes too
        EXPECT_EQ(out.find("couldn't"), std::string::npos) << out;
        ASSERT_TRUE(pdfIsValid(path)) << c.width << "x" << c.height;
        std::map<std::string, std::string> info = pdfInfo(path);
        EXPECT_EQ(info["Page size"].rfind(c.page, 0), 0u) // pdfinfo may name the format after it
            << info["Page size"] << " for " << c.width << "x" << c.height;
        EXPECT_EQ(info["Creator"], "Tavren Strakel");
        EXPECT_EQ(info["Title"], "PDF Screenshot");
        EXPECT_NE(readFile(path).find("/Keywords ()"), std::string::npos);
        EXPECT_FALSE(scene.output->writeRequested);
        EXPECT_EQ(scene.output->pdfHandle, nullptr);
    }
}

TEST(LineOutputPdfVzRender, StrokesLandWhereTheyWereOnScreen)
{
    // A 200 x 100 window on an 842 x 421 page (4.21 points per pixel), rendered at 18 dpi: one
    // page pixel is 4 points, 0.95 window pixels; rows from the top of the page.
    PdfScene scene("SoLineSettingsVz { lineWidth 10 maxWidth 100 } ", 200, 100);
    const std::vector<SbVec2f> stroke = {SbVec2f(-80, -30), SbVec2f(-20, 30), SbVec2f(10, -20),
                                         SbVec2f(60, 25)};
    scene.polyline(stroke);
    scene.polyline({SbVec2f(80, -35)}); // a lone disc
    scene.source.thickness = {1, 1.5f, 1, 0.5f, 1.6f};
    const std::string path = outputPath("pdf");
    scene.write(path);
    ASSERT_TRUE(pdfIsValid(path));
    const GreyImage page = renderPdfPage(path, 18);
    ASSERT_GE(page.width, 210);
    ASSERT_GE(page.height, 105);
    const float s = 842.0f / 200.0f;
    auto centreOf = [&](int column, int row) {
        const float x = (float(column) + 0.5f) * 4.0f, y = 421.0f - (float(row) + 0.5f) * 4.0f;
        return SbVec2f(x / s - 100.0f, y / s - 50.0f);
    };
    auto ink = [&](int column, int row) { return page.at(column, row) < 128; };
    const CoverageErrors e =
        compareCoverage(page.width, page.height, stroke, {5, 7.5f, 5, 2.5f}, 1.2f, ink, centreOf);
    EXPECT_EQ(e.missing, 0);
    // Everything inked belongs to the stroke or to the disc at (80, -35) of radius 8.
    int stray = 0, disc = 0;
    for (int row = 0; row < page.height; ++row)
        for (int column = 0; column < page.width; ++column) {
            const SbVec2f p = centreOf(column, row);
            const bool inDisc = (p - SbVec2f(80, -35)).length() < 8.0f - 1.2f;
            disc += inDisc && ink(column, row);
            if (ink(column, row) && (p - SbVec2f(80, -35)).length() > 8.0f + 1.2f &&
                strokeDistance(p, stroke, {5, 7.5f, 5, 2.5f}) > 1.2f)
                ++stray;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(disc, 20);
}

TEST(LineOutputPdfVzRender, BlackNonzeroFillsAfterScaleAndTranslate)
{
    PdfScene scene("SoLineSettingsVz { lineWidth 6 } ", 120, 80);
    scene.polyline({SbVec2f(-40, 0), SbVec2f(0, 20), SbVec2f(40, 0)});
    scene.polyline({SbVec2f(-40, -20), SbVec2f(40, -20)});
    scene.source.density = {1, 1, 1, 0.3f, 0.3f}; // the second line as dots
    const std::string path = outputPath("pdf");
    scene.write(path);
    ASSERT_TRUE(pdfIsValid(path));
    EXPECT_NE(readFile(path).find("/FlateDecode"), std::string::npos);
    const std::vector<PdfOperation> ops = pdfOperations(pdfPageContent(path));
    ASSERT_GE(ops.size(), 3u);
    // The scale comes first and the translation after it, so the translation applies first.
    EXPECT_EQ(ops[0].op, "cm");
    // A 120 x 80 window is wider than the portrait frame: 842 / 120 points per pixel.
    EXPECT_EQ(ops[0].operands, (std::vector<std::string>{"7.016667", "0", "0", "7.016667", "0", "0"}));
    EXPECT_EQ(ops[1].op, "cm");
    EXPECT_EQ(ops[1].operands, (std::vector<std::string>{"1", "0", "0", "1", "60", "40"}));
    std::set<std::string> painting;
    int fills = 0, greys = 0;
    for (const PdfOperation& op : ops) {
        if (op.op == "f" || op.op == "f*" || op.op == "S" || op.op == "B" || op.op == "b")
            painting.insert(op.op);
        fills += op.op == "f";
        if (op.op == "g") {
            ++greys;
            EXPECT_EQ(op.operands, std::vector<std::string>{"0"});
        }
    }
    EXPECT_EQ(painting, std::set<std::string>{"f"});
    EXPECT_GT(fills, 3); // the contour and the dots
    EXPECT_EQ(greys, fills);
}

TEST(LineOutputPdfVzRender, AnyLocaleWritesDecimalPoints)
{
    std::string path;
    {
        InGermanLocale german;
        if (!german.active())
            GTEST_SKIP() << "no German locale can be made here";
        PdfScene scene("SoLineSettingsVz { lineWidth 7 } ", 100, 70);
        scene.polyline({SbVec2f(-30.3f, 0.7f), SbVec2f(30.1f, -10.2f)});
        path = outputPath("pdf");
        scene.write(path);
    }
    ASSERT_TRUE(pdfIsValid(path));
    for (const PdfOperation& op : pdfOperations(pdfPageContent(path)))
        for (const std::string& operand : op.operands)
            EXPECT_EQ(operand.find(','), std::string::npos) << op.op << " " << operand;
}

TEST(LineOutputPdfVzRender, FailedWritesAreReportedAndStaysArmedWithoutSettings)
{
    {
        PdfScene scene("", 64, 64);
        scene.polyline({SbVec2f(0, 0), SbVec2f(10, 0)});
        const std::string path = outputPath("pdf");
        const std::string out = scene.write(path);
        EXPECT_EQ(out.find("couldn't"), std::string::npos);
        EXPECT_FALSE(fileExists(path));
        EXPECT_TRUE(scene.output->writeRequested);
        EXPECT_FALSE(scene.output->written);
    }
    PdfScene scene("SoLineSettingsVz {} ", 64, 64);
    scene.polyline({SbVec2f(0, 0), SbVec2f(10, 0)});
    const std::string missing = outputPath("no-such-folder") + "/snapshot.pdf";
    const std::string out = scene.write(missing);
    EXPECT_NE(out.find("\ncouldn't write PDF!\n"), std::string::npos) << out;
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(scene.output->writeRequested);
    EXPECT_FALSE(scene.output->written);
    const std::string path = outputPath("pdf");
    EXPECT_EQ(scene.write(path).find("couldn't"), std::string::npos);
    EXPECT_TRUE(scene.output->written);
    EXPECT_TRUE(pdfIsValid(path));
}
