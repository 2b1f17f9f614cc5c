// The line output: its fields, the exact text file and the PDF of a known drawing (checked with
// qpdf, pdfinfo and pdftoppm), the page fit for every aspect including drawings without extent,
// one file per request, the default names, failures reported, any locale, no writing without a
// GL context, and vertices without a finite position dropped.
#include "CaptureStdout.h"
#include "LineOutputScene.h"
#include "OffscreenGL.h"
#include "PdfTools.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Ink near the page point (x, y), in points from the lower-left corner.
bool inkNear(const GreyImage& page, int x, int y)
{
    return page.darkestNear(x, page.height - 1 - y, 1) < 64;
}

} // namespace

TEST(LineOutput, FieldsDefaultsAndRequests)
{
    SoLineOutput* node = new SoLineOutput;
    node->ref();
    const char* order[] = {"modifyMethod", "filename",  "compression",     "outputType", "codeString",
                           "codeLength",   "lineWidth", "lineWidthOffset", "steganoMode"};
    const SoFieldData* fields = static_cast<SoNode*>(node)->getFieldData();
    ASSERT_EQ(fields->getNumFields(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(fields->getFieldName(i).getString(), order[i]);
    EXPECT_EQ(node->modifyMethod.getValue(), SoLineModifier::PIXEL_BASED);
    EXPECT_EQ(node->filename.getValue(), "");
    EXPECT_FALSE(node->compression.getValue());
    EXPECT_EQ(node->outputType.getValue(), 1);
    EXPECT_EQ(node->codeString.getValue(), "Drawn with Lumetra 2003.");
    EXPECT_EQ(node->codeLength.getValue(), 24);
    EXPECT_FLOAT_EQ(node->lineWidth.getValue(), 2.0f);
    EXPECT_FLOAT_EQ(node->lineWidthOffset.getValue(), 0.1f);
    EXPECT_EQ(node->steganoMode.getValue(), SoLineOutput::NO_STEGANO);
    const char* modes[] = {"NO_STEGANO",     "STEGANO_WIDTH",  "STEGANO_RATIO",
                           "STEGANO_ANGLE", "STEGANO_LENGTH", "STEGANO_COLOR"};
    ASSERT_EQ(node->steganoMode.getNumEnums(), 6);
    for (int i = 0; i < 6; ++i) {
        SbName name;
        EXPECT_EQ(node->steganoMode.getEnum(i, name), i);
        EXPECT_STREQ(name.getString(), modes[i]);
    }
    EXPECT_FLOAT_EQ(node->pageSize, 8.2f);
    EXPECT_FLOAT_EQ(node->drawingExtent, 8.0906667f);
    EXPECT_FLOAT_EQ(node->pageMargin, 0.0546667f);

    EXPECT_TRUE(node->done);
    node->outputType = 7;
    node->requestPdfOutput();
    EXPECT_EQ(node->outputType.getValue(), 1);
    EXPECT_FALSE(node->done);
    node->done = TRUE;
    node->requestTextOutput();
    EXPECT_EQ(node->outputType.getValue(), 2);
    EXPECT_FALSE(node->done);
    node->unref();

    EXPECT_EQ(SoLineOutput::getClassTypeId().getParent(), SoNode::getClassTypeId());

    // A scene file sets the fields by name, the enumerations by value name.
    SoSeparator* read = readScene("Separator { SoLineOutput { modifyMethod OBJECT_BASED "
                                  "steganoMode STEGANO_COLOR outputType 2 lineWidth 0.5 } }");
    ASSERT_TRUE(read);
    SoLineOutput* fromFile = static_cast<SoLineOutput*>(read->getChild(0));
    EXPECT_EQ(fromFile->modifyMethod.getValue(), SoLineModifier::OBJECT_BASED);
    EXPECT_EQ(fromFile->steganoMode.getValue(), SoLineOutput::STEGANO_COLOR);
    EXPECT_EQ(fromFile->outputType.getValue(), 2);
    EXPECT_FLOAT_EQ(fromFile->lineWidth.getValue(), 0.5f);
    EXPECT_TRUE(fromFile->done);
    read->unref();
}

TEST(LineOutputRender, ExactTextFileOfAnL)
{
    OutputScene scene;
    drawL(scene);
    EXPECT_EQ(writeText(scene), lText);

    // Two polylines: each its lines and an empty line.
    OutputScene two;
    two.polyline({SbVec3f(-80, -40, 0), SbVec3f(80, 40, 0)});
    two.polyline({SbVec3f(-80, 40, 0), SbVec3f(0, 0, 0), SbVec3f(80, -40, 0)});
    EXPECT_EQ(writeText(two), "0.0546667 0.0546667\n8.14533 4.1\n\n"
                              "0.0546667 4.1\n4.1 2.07733\n8.14533 0.0546667\n\n");
}

TEST(LineOutputRender, PdfOfAnLStrokesItOnAFittedPage)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        OutputScene scene;
        drawL(scene);
        const std::string path = writePdf(scene, compress);
        ASSERT_TRUE(pdfIsValid(path));
        EXPECT_EQ(readFile(path).find("/FlateDecode") != std::string::npos, compress);

        auto info = pdfInfo(path);
        EXPECT_EQ(info["Page size"], "590 x 299 pts");
        EXPECT_EQ(info["Title"], "Vector graphic exported from Lumetra");
        EXPECT_EQ(info["Keywords"], "Lumetra");
        EXPECT_EQ(info["Creator"].rfind("Lumetra Library (", 0), 0u) << info["Creator"];
        EXPECT_EQ(info["Creator"].back(), ')');
        EXPECT_NE(info["Subject"].find("Lumetra"), std::string::npos) << info["Subject"];

        std::vector<std::string> ops;
        std::vector<std::vector<std::string>> operands;
        for (const PdfOperation& op : pdfOperations(pdfPageContent(path))) {
            ops.push_back(op.op);
            operands.push_back(op.operands);
        }
        ASSERT_EQ(ops, (std::vector<std::string>{"j", "J", "RG", "w", "m", "l", "l", "S"}));
        EXPECT_EQ(operands[0], std::vector<std::string>{"0"});
        EXPECT_EQ(operands[1], std::vector<std::string>{"1"});
        EXPECT_EQ(operands[2], (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_EQ(operands[3], std::vector<std::string>{"2"});

        const GreyImage page = renderPdfPage(path);
        ASSERT_EQ(page.width, 590);
        ASSERT_EQ(page.height, 299);
        for (int x : {20, 300, 570})
            EXPECT_TRUE(inkNear(page, x, 4)) << x;
        for (int y : {20, 150, 280})
            EXPECT_TRUE(inkNear(page, 586, y)) << y;
        EXPECT_FALSE(inkNear(page, 300, 150));
        EXPECT_FALSE(inkNear(page, 20, 280));
        EXPECT_LT(page.inkCount(), 3000);
    }
}

// The long side is 8.2 inches; the short side follows the aspect.  Drawings without extent get
// a defined page: square without any extent, two margins across when flat.
TEST(LineOutputRender, PageFitsTheDrawing)
{
    struct Case {
        const char* name;
        std::vector<std::vector<SbVec3f>> polylines;
        const char* pageSize;
        std::vector<std::pair<int, int>> inked;
    };
    const Case cases[] = {
        {"square", {{SbVec3f(-40, -40, 0), SbVec3f(40, 40, 0)}}, "590 x 590 pts",
         {{295, 295}, {10, 10}, {580, 580}}},
        // The short side's formula makes these pages taller (wider) than the drawing: the
        // diagonal's midpoint lies 76.7 points from the edge.
        {"four times as wide", {{SbVec3f(-80, -10, 0), SbVec3f(80, 30, 0)}}, "590 x 159 pts",
         {{295, 77}}},
        {"four times as high", {{SbVec3f(-10, -40, 0), SbVec3f(10, 40, 0)}}, "159 x 590 pts",
         {{77, 295}}},
        {"flat", {{SbVec3f(-80, 10, 0), SbVec3f(80, 10, 0)}}, "590 x 8 pts",
         {{10, 4}, {295, 4}, {580, 4}}},
        {"upright", {{SbVec3f(10, -40, 0), SbVec3f(10, 40, 0)}}, "8 x 590 pts",
         {{4, 10}, {4, 295}, {4, 580}}},
        {"one point", {{SbVec3f(10, 10, 0)}}, "590 x 590 pts", {}},
        {"no lines", {}, "590 x 590 pts", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputScene scene;
        for (const auto& line : c.polylines) {
            for (const SbVec3f& p : line) {
                scene.source.indices.push_back(int32_t(scene.source.coords.size()));
                scene.source.coords.push_back(p);
            }
            scene.source.indices.push_back(-1);
        }
        const std::string path = writePdf(scene);
        ASSERT_TRUE(pdfIsValid(path));
        EXPECT_EQ(pdfInfo(path)["Page size"], c.pageSize);
        const GreyImage page = renderPdfPage(path);
        for (const auto& p : c.inked)
            EXPECT_TRUE(inkNear(page, p.first, p.second)) << p.first << ", " << p.second;
        if (c.inked.empty()) {
            EXPECT_EQ(page.inkCount(), 0);
        }
    }
    // The text file of a flat drawing lies on the margin line.
    OutputScene flat;
    flat.polyline({SbVec3f(-80, 10, 0), SbVec3f(80, 10, 0)});
    EXPECT_EQ(writeText(flat), "0.0546667 0.0546667\n8.14533 0.0546667\n\n");
    OutputScene empty;
    EXPECT_EQ(writeText(empty), "");
}

TEST(LineOutputRender, WritesOneFilePerRequest)
{
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "PDF");
        const std::string path = outputPath(text ? "txt" : "pdf");
        // Neither a fresh node nor one read from a scene file writes before a request.
        SoSeparator* read = readScene("Separator { SoLineOutput { filename \"" + path +
                                      "\" outputType " + (text ? "2" : "1") + " } }");
        ASSERT_TRUE(read);
        renderScene(read, 32, 32, nullptr, SbColor(0, 0, 0), 3);
        read->unref();
        OutputScene scene;
        drawL(scene);
        scene.output->filename = path.c_str();
        scene.output->outputType = text ? 2 : 1;
        scene.render(3);
        EXPECT_FALSE(fileExists(path));

        text ? scene.output->requestTextOutput() : scene.output->requestPdfOutput();
        scene.render(2);
        ASSERT_TRUE(fileExists(path));
        EXPECT_TRUE(scene.output->done);
        std::remove(path.c_str());
        scene.render(2);
        EXPECT_FALSE(fileExists(path));
    }
}

TEST(LineOutputRender, EmptyFilenameWritesTheDefaultNames)
{
    InTemporaryFolder folder;
    OutputScene scene;
    drawL(scene);
    scene.output->requestPdfOutput();
    scene.render();
    EXPECT_TRUE(pdfIsValid(folder.folder + "/output.pdf"));
    scene.output->requestTextOutput();
    scene.render();
    EXPECT_EQ(readFile(folder.folder + "/outFile.txt"), lText);
}

TEST(LineOutputRender, OtherOutputTypesConsumeTheRequestAndWriteNothing)
{
    InTemporaryFolder folder;
    OutputScene scene;
    drawL(scene);
    for (int type : {0, 3, -1}) {
        scene.output->requestPdfOutput();
        scene.output->outputType = type;
        scene.render();
        EXPECT_TRUE(scene.output->done);
    }
    scene.output->outputType = 1; // without a new request
    scene.render();
    EXPECT_FALSE(fileExists("output.pdf"));
    EXPECT_FALSE(fileExists("outFile.txt"));
}

TEST(LineOutputRender, SteganoModesAnnounceTheCode)
{
    const SoLineOutput::SteganoModes modes[] = {
        SoLineOutput::NO_STEGANO,    SoLineOutput::STEGANO_WIDTH,  SoLineOutput::STEGANO_RATIO,
        SoLineOutput::STEGANO_ANGLE, SoLineOutput::STEGANO_LENGTH, SoLineOutput::STEGANO_COLOR};
    for (SoLineOutput::SteganoModes mode : modes) {
        for (bool text : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (text ? " text" : " PDF"));
            OutputScene scene;
            drawL(scene);
            scene.output->steganoMode = mode;
            CaptureStdout capture;
            const std::string path = text ? "" : writePdf(scene);
            if (text)
                writeText(scene);
            const std::string printed = capture.stop();
            // The announcement comes first; width mode's summary and the messages of modes a
            // text file cannot carry follow it.
            if (mode == SoLineOutput::NO_STEGANO)
                EXPECT_EQ(printed, "");
            else
                EXPECT_EQ(printed.substr(0, 21), "Steganography Code: \n");
            if (!text) {
                EXPECT_TRUE(pdfIsValid(path));
            }
        }
    }
}

TEST(LineOutputRender, FailuresAreReported)
{
    struct Case {
        bool text;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {false, "/nonexistent-folder/lines.pdf",
         "SoLineOutput::doAction: couldn't write PDF file \"/nonexistent-folder/lines.pdf\"\n"},
        {true, "/nonexistent-folder/lines.txt",
         "SoLineOutput::doAction: couldn't open text file \"/nonexistent-folder/lines.txt\"\n"},
        {false, "/dev/full", "SoLineOutput::doAction: couldn't write PDF file \"/dev/full\"\n"},
        {true, "/dev/full", "SoLineOutput::doAction: couldn't write text file \"/dev/full\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!fileExists(c.file) && std::string(c.file) == "/dev/full")
            continue;
        OutputScene scene;
        drawL(scene);
        scene.output->filename = c.file;
        c.text ? scene.output->requestTextOutput() : scene.output->requestPdfOutput();
        CaptureStdout capture;
        scene.render();
        EXPECT_EQ(capture.stop(), c.message);
        EXPECT_FALSE(scene.output->written);
        // A later request with a good name writes, and says so.
        EXPECT_EQ(c.text ? writeText(scene) : readFile(writePdf(scene)).substr(0, 5),
                  c.text ? lText : "%PDF-");
        EXPECT_TRUE(scene.output->written);
    }
}

// Numbers are written with a decimal point whatever the user's locale says.
TEST(LineOutputRender, WritesPointDecimalsInAnyLocale)
{
    std::string text, pdf;
    {
        InGermanLocale german;
        if (!german.active())
            GTEST_SKIP() << "no German locale can be made here";
        OutputScene scene;
        drawL(scene);
        scene.output->lineWidth = 1.5f;
        text = writeText(scene);
        pdf = writePdf(scene);
    }
    EXPECT_EQ(text, lText);
    ASSERT_TRUE(pdfIsValid(pdf));
    EXPECT_EQ(pdfInfo(pdf)["Page size"], "590 x 299 pts");
    const auto ops = pdfOperations(pdfPageContent(pdf));
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(ops[3].operands, std::vector<std::string>{"1.5"});
    EXPECT_EQ(ops[4].operands, (std::vector<std::string>{"3.936", "3.936"}));
}

// Callback traversals write too, but only with a current GL context; without one the request
// waits for a traversal that has one.
TEST(LineOutputRender, WritesOnlyWithAGLContext)
{
    OutputScene scene;
    drawL(scene);
    const std::string path = outputPath("txt");
    scene.output->filename = path.c_str();
    scene.output->requestTextOutput();
    SoCallbackAction callback{SbViewportRegion(200, 100)};
    callback.apply(scene.root);
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(scene.output->done);

    GLSurface surface(64, 64);
    ASSERT_TRUE(surface.valid() && surface.makeCurrent());
    callback.apply(scene.root);
    surface.restore();
    EXPECT_TRUE(fileExists(path));
    EXPECT_TRUE(scene.output->done);

    // And a render traversal after a request without context writes as well.
    std::remove(path.c_str());
    scene.output->requestTextOutput();
    callback.apply(scene.root);
    scene.render();
    EXPECT_EQ(readFile(path), lText);
}

// A vertex without a finite position (NaN or infinite in any coordinate) is dropped with the
// segments that touch it, one message per write; a piece the cut leaves without a segment goes
// too, and the page is fitted to the finite vertices.  The PDF then has ink only along the lines.
TEST(LineOutputRender, NonFiniteVerticesAreDroppedWithTheirSegments)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string one =
        "SoLineOutput::doAction: 1 vertex without a finite position dropped with its segments\n";
    struct Case {
        const char* name;
        std::vector<std::vector<SbVec3f>> lines;
        const char* text;
        std::string message;
        std::vector<std::pair<int, int>> inked, blank; // page points (points from lower left)
    };
    const Case cases[] = {
        {"NaN first",
         {{SbVec3f(nan, nan, 0), SbVec3f(-80, -40, 0), SbVec3f(80, -40, 0), SbVec3f(80, 40, 0)}},
         lText,
         one,
         {{20, 4}, {300, 4}, {570, 4}, {586, 150}, {586, 280}},
         {{300, 150}, {20, 280}, {150, 150}}},
        // Without the cut the path would run through the page corner between the two pieces.
        {"NaN in the middle",
         {{SbVec3f(-80, 40, 0), SbVec3f(0, 40, 0), SbVec3f(0, nan, 0), SbVec3f(80, 40, 0),
           SbVec3f(80, -40, 0)}},
         "0.0546667 4.1\n4.1 4.1\n\n8.14533 4.1\n8.14533 0.0546667\n\n",
         one,
         {{20, 295}, {150, 295}, {280, 295}, {586, 280}, {586, 150}, {586, 20}},
         {{440, 295}, {150, 150}, {440, 221}, {4, 4}, {300, 4}}},
        {"infinite, twice",
         {{SbVec3f(-80, -40, 0), SbVec3f(0, -40, 0), SbVec3f(inf, 0, 0), SbVec3f(40, 0, 0)},
          {SbVec3f(80, -40, 0), SbVec3f(80, 40, 0), SbVec3f(0, 0, -inf)}},
         "0.0546667 0.0546667\n4.1 0.0546667\n\n8.14533 0.0546667\n8.14533 4.1\n\n",
         "SoLineOutput::doAction: 2 vertices without a finite position dropped with their "
         "segments\n",
         {{20, 4}, {280, 4}, {586, 20}, {586, 280}},
         {{440, 4}, {440, 150}, {295, 150}, {300, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputScene scene;
        for (const auto& line : c.lines)
            scene.polyline(line);
        CaptureStdout capture;
        EXPECT_EQ(writeText(scene), c.text);
        EXPECT_EQ(capture.stop(), c.message);

        CaptureStdout pdfCapture;
        const std::string path = writePdf(scene);
        EXPECT_EQ(pdfCapture.stop(), c.message);
        EXPECT_TRUE(scene.output->written);
        ASSERT_TRUE(pdfIsValid(path));
        EXPECT_EQ(pdfInfo(path)["Page size"], "590 x 299 pts");
        const GreyImage page = renderPdfPage(path);
        ASSERT_EQ(page.width, 590);
        for (const auto& p : c.inked)
            EXPECT_TRUE(inkNear(page, p.first, p.second)) << p.first << ", " << p.second;
        for (const auto& p : c.blank)
            EXPECT_FALSE(inkNear(page, p.first, p.second)) << p.first << ", " << p.second;
        EXPECT_LT(page.inkCount(), 3000);
    }

    // With the NaN first the PDF is the plain L's, operation for operation.
    OutputScene plain, withNaN;
    drawL(plain);
    withNaN.polyline(
        {SbVec3f(nan, 0, 0), SbVec3f(-80, -40, 0), SbVec3f(80, -40, 0), SbVec3f(80, 40, 0)});
    auto operations = [](const std::string& path) {
        std::vector<std::string> text;
        for (const PdfOperation& op : pdfOperations(pdfPageContent(path))) {
            std::string line = op.op;
            for (const std::string& operand : op.operands)
                line += " " + operand;
            text.push_back(line);
        }
        return text;
    };
    CaptureStdout quiet;
    const std::string plainPdf = writePdf(plain), nanPdf = writePdf(withNaN);
    quiet.stop();
    EXPECT_EQ(operations(nanPdf), operations(plainPdf));
}
