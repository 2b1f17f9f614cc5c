// The PDF kit: every document it writes is accepted by qpdf and pdfinfo, and pdftoppm shows the
// ink where the paths were drawn: the line style of the line output in inches, the transformed
// raw paths, arcs, circles and nonzero fills of the snapshot, styles changed inside a path,
// compressed and plain streams, any locale, and failed saves.
#include "CaptureStdout.h"
#include "PdfTools.h"
#include "TestFiles.h"

#include "kits/cpdflib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Opens a one-page document of the given size in points, draws, saves and closes it.
std::string writePdf(const std::string& leaf, int width, int height, bool compress,
                     const std::function<void(CPDFdoc*)>& draw)
{
    const std::string path = outputPath(leaf + ".pdf");
    CPDFdoc* pdf = cpdf_open(0, nullptr);
    cpdf_enableCompression(pdf, compress ? 1 : 0);
    cpdf_init(pdf);
    const std::string box = "0 0 " + std::to_string(width) + " " + std::to_string(height);
    EXPECT_EQ(cpdf_pageInit(pdf, 1, 0, box.c_str(), box.c_str()), 0);
    draw(pdf);
    cpdf_finalizeAll(pdf);
    EXPECT_EQ(cpdf_savePDFmemoryStreamToFile(pdf, path.c_str()), 0);
    cpdf_close(pdf);
    return path;
}

// Page points (x, y from the lower-left corner) to expect ink at, and to expect none at, on a
// page rendered at one pixel per point.
void expectInk(const GreyImage& image, std::initializer_list<std::pair<int, int>> inked,
               std::initializer_list<std::pair<int, int>> blank)
{
    for (const auto& p : inked)
        EXPECT_LT(image.darkestNear(p.first, image.height - 1 - p.second, 1), 64)
            << "no ink at " << p.first << ", " << p.second;
    for (const auto& p : blank)
        EXPECT_GT(image.at(p.first, image.height - 1 - p.second), 192)
            << "ink at " << p.first << ", " << p.second;
}

const std::set<std::string> pathConstruction = {"m", "l", "c", "v", "y", "h", "re"};
const std::set<std::string> pathPainting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};

// Every path runs from its first construction operator to its paint without anything else.
void expectPathsUninterrupted(const std::vector<PdfOperation>& ops)
{
    bool inPath = false;
    for (const PdfOperation& op : ops) {
        if (pathConstruction.count(op.op))
            inPath = true;
        else if (pathPainting.count(op.op))
            inPath = false;
        else
            EXPECT_FALSE(inPath) << "\"" << op.op << "\" inside a path";
    }
    EXPECT_FALSE(inPath) << "a path is never painted";
}

} // namespace

// The line output's calls: a 590 x 299 page, the information entries, an L in inches with round
// caps, mitred joins, black and 2 points.
TEST(PdfKit, StrokedPolylineInInchesWithAndWithoutCompression)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::string path =
            writePdf(compress ? "deflate" : "plain", 590, 299, compress, [](CPDFdoc* pdf) {
                cpdf_setCreator(pdf, "Lumetra Library (lumetra.example)");
                cpdf_setTitle(pdf, "Vector graphic (1) \\ test");
                cpdf_setKeywords(pdf, "Lumetra");
                cpdf_setSubject(pdf, "Drawn by the Lumetra library");
                cpdf_setlinejoin(pdf, 0);
                cpdf_setlinecap(pdf, 1);
                cpdf_setrgbcolorStroke(pdf, 0, 0, 0);
                cpdf_setlinewidth(pdf, 2.0f);
                cpdf_moveto(pdf, 0.0546667f, 0.0546667f);
                cpdf_lineto(pdf, 8.14533f, 0.0546667f);
                cpdf_lineto(pdf, 8.14533f, 4.1f);
                cpdf_stroke(pdf);
            });
        ASSERT_TRUE(pdfIsValid(path));

        auto info = pdfInfo(path);
        EXPECT_EQ(info["Page size"], "590 x 299 pts");
        EXPECT_EQ(info["Creator"], "Lumetra Library (lumetra.example)");
        EXPECT_EQ(info["Title"], "Vector graphic (1) \\ test");
        EXPECT_EQ(info["Keywords"], "Lumetra");
        EXPECT_EQ(info["Subject"], "Drawn by the Lumetra library");

        const std::string raw = readFile(path);
        EXPECT_EQ(raw.find("/FlateDecode") != std::string::npos, compress);
        EXPECT_EQ(raw.find("586.464") != std::string::npos, !compress);

        const auto ops = pdfOperations(pdfPageContent(path));
        std::vector<std::string> names;
        for (const auto& op : ops)
            names.push_back(op.op);
        ASSERT_EQ(names, (std::vector<std::string>{"j", "J", "RG", "w", "m", "l", "l", "S"}));
        EXPECT_EQ(ops[0].operands, std::vector<std::string>{"0"});
        EXPECT_EQ(ops[1].operands, std::vector<std::string>{"1"});
        EXPECT_EQ(ops[2].operands, (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_EQ(ops[3].operands, std::vector<std::string>{"2"});
        EXPECT_EQ(ops[4].operands, (std::vector<std::string>{"3.936", "3.936"})); // 72 per inch
        EXPECT_EQ(ops[6].operands, (std::vector<std::string>{"586.464", "295.2"}));

        const GreyImage page = renderPdfPage(path);
        ASSERT_EQ(page.width, 590);
        ASSERT_EQ(page.height, 299);
        expectInk(page, {{50, 4}, {300, 4}, {550, 4}, {586, 50}, {586, 150}, {586, 290}},
                  {{295, 150}, {50, 50}, {550, 250}, {10, 290}});
        EXPECT_GT(page.inkCount(), 1000);
        EXPECT_LT(page.inkCount(), 3000);
    }
}

// The snapshot's calls: scale then translate (the later applies first), raw moves and lines, a
// nonzero black fill.
TEST(PdfKit, ScaleThenTranslateAppliesTheTranslationFirst)
{
    const std::string path = writePdf("transform", 200, 100, true, [](CPDFdoc* pdf) {
        cpdf_scale(pdf, 0.5f, 0.5f);
        cpdf_translate(pdf, 200.0f, 100.0f);
        // A 20 x 20 square about the user-space origin: the page centre, 10 x 10 points.
        cpdf_rawMoveto(pdf, -10, -10);
        cpdf_rawLineto(pdf, 10, -10);
        cpdf_rawLineto(pdf, 10, 10);
        cpdf_rawLineto(pdf, -10, 10);
        cpdf_closepath(pdf);
        cpdf_setgray(pdf, 0.0f);
        cpdf_fill(pdf);
        // A dot at user (160, 80): page (180, 90).
        cpdf_rawCircle(pdf, 160, 80, 6);
        cpdf_setgray(pdf, 0.0f);
        cpdf_fill(pdf);
    });
    ASSERT_TRUE(pdfIsValid(path));
    const GreyImage page = renderPdfPage(path);
    expectInk(page, {{100, 50}, {97, 47}, {103, 53}, {180, 90}},
              {{90, 50}, {110, 50}, {100, 40}, {100, 60}, {5, 5}, {195, 95}, {160, 80}});
}

// Arcs about a point with and without a move to their first point, circles, and the nonzero
// winding rule for nested sub-paths.
TEST(PdfKit, ArcsCirclesAndNonzeroFills)
{
    auto square = [](CPDFdoc* pdf, float lo, float hi, bool counterClockwise) {
        cpdf_rawMoveto(pdf, lo, lo);
        if (counterClockwise) {
            cpdf_rawLineto(pdf, hi, lo);
            cpdf_rawLineto(pdf, hi, hi);
            cpdf_rawLineto(pdf, lo, hi);
        } else {
            cpdf_rawLineto(pdf, lo, hi);
            cpdf_rawLineto(pdf, hi, hi);
            cpdf_rawLineto(pdf, hi, lo);
        }
        cpdf_closepath(pdf);
    };
    struct Case {
        const char* name;
        std::function<void(CPDFdoc*)> draw;
        std::initializer_list<std::pair<int, int>> inked, blank;
    };
    const Case cases[] = {
        {"circle", [](CPDFdoc* pdf) { cpdf_rawCircle(pdf, 100, 100, 40); },
         {{100, 100}, {100, 135}, {135, 100}, {65, 100}, {100, 65}},
         {{100, 145}, {145, 100}, {132, 132}, {68, 68}}},
        {"upper half disc",
         [](CPDFdoc* pdf) {
             cpdf_rawArc(pdf, 100, 100, 40, 0, 180, 1);
             cpdf_closepath(pdf);
         },
         {{100, 130}, {70, 105}, {130, 105}},
         {{100, 90}, {100, 145}}},
        {"quarter pie: a line to the arc's start",
         [](CPDFdoc* pdf) {
             cpdf_rawMoveto(pdf, 100, 100);
             cpdf_rawArc(pdf, 100, 100, 40, 0, 90, 0);
             cpdf_closepath(pdf);
         },
         {{115, 115}, {125, 105}, {105, 125}},
         {{85, 115}, {115, 85}, {85, 85}, {135, 135}}},
        {"nested squares turning alike: filled",
         [&](CPDFdoc* pdf) {
             square(pdf, 20, 180, true);
             square(pdf, 60, 140, true);
         },
         {{100, 100}, {40, 40}}, {{10, 10}}},
        {"nested squares turning apart: a hole",
         [&](CPDFdoc* pdf) {
             square(pdf, 20, 180, true);
             square(pdf, 60, 140, false);
         },
         {{40, 40}, {160, 100}}, {{100, 100}, {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writePdf("shapes", 200, 200, false, [&](CPDFdoc* pdf) {
            c.draw(pdf);
            cpdf_setgray(pdf, 0.0f);
            cpdf_fill(pdf);
        });
        ASSERT_TRUE(pdfIsValid(path));
        expectInk(renderPdfPage(path), c.inked, c.blank);
    }
}

// Arc pieces too flat to differ from their chords in three decimals are written as lines to the
// same end points; visible curvature stays a curve.
TEST(PdfKit, FlatArcPiecesBecomeLines)
{
    const struct {
        float radius, start, end;
        std::vector<std::string> ops;
    } cases[] = {
        {0.5f, 0.0f, 2.0f, {"m", "l"}},   // strays 0.000076 from its chord: a line
        {40.0f, 0.0f, 2.0f, {"m", "c"}},  // strays 0.0061: a curve
        {40.0f, 0.0f, 90.0f, {"m", "c"}},
        {0.001f, 0.0f, 360.0f, {"m", "l", "l", "l", "l", "h"}}, // a dot: four chords
    };
    for (const auto& c : cases) {
        const std::string path = writePdf("flat", 100, 100, false, [&](CPDFdoc* pdf) {
            cpdf_rawArc(pdf, 50, 50, c.radius, c.start, c.end, 1);
            if (c.end == 360.0f)
                cpdf_closepath(pdf);
            cpdf_fill(pdf);
        });
        ASSERT_TRUE(pdfIsValid(path));
        const std::vector<PdfOperation> ops = pdfOperations(pdfPageContent(path));
        std::vector<std::string> names;
        for (const PdfOperation& op : ops)
            if (op.op != "f")
                names.push_back(op.op);
        EXPECT_EQ(names, c.ops) << c.radius << " " << c.end;
        // The arc ends where it would as a curve.
        const double a = c.end * 3.14159265358979 / 180.0;
        if (names.size() == 2 && names[1] == "l") {
            EXPECT_NEAR(std::stod(ops[1].operands[0]), 50 + c.radius * std::cos(a), 6e-4);
            EXPECT_NEAR(std::stod(ops[1].operands[1]), 50 + c.radius * std::sin(a), 6e-4);
        }
    }
}

// Path coordinates carry as many decimals as make their step finer than 0.01 points on the page
// under the transformation in force, and no more: each lands within half a step of where it was
// asked for.  Arcs flatter than half a step are chords.
TEST(PdfKit, PathCoordinatesAreAsFineAsThePageNeeds)
{
    const struct {
        float scale;
        int decimals;
    } cases[] = {{1.0f, 3}, {0.74375f, 2}, {7.016667f, 3}, {0.05f, 1}, {20.0f, 4}, {200.0f, 5}};
    // A nonzero digit in every decimal; the kit takes single precision.
    const double x = double(100.0f / 7.0f), y = double(200.0f / 3.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const std::string path = writePdf("decimals", 300, 300, false, [&](CPDFdoc* pdf) {
            cpdf_scale(pdf, c.scale, c.scale);
            cpdf_rawMoveto(pdf, float(x), float(y));
            cpdf_rawLineto(pdf, float(y), float(x));
            // Strays 0.015 from its chord: a curve, but a line at one decimal.
            cpdf_rawArc(pdf, float(x), float(x), 0.05f, 0.0f, 90.0f, 0);
            cpdf_closepath(pdf);
            cpdf_fill(pdf);
        });
        ASSERT_TRUE(pdfIsValid(path));
        const std::vector<PdfOperation> ops = pdfOperations(pdfPageContent(path));
        ASSERT_GE(ops.size(), 4u);
        EXPECT_EQ(ops[0].op, "cm");
        std::vector<std::string> names;
        for (std::size_t i = 1; i < ops.size(); ++i) {
            names.push_back(ops[i].op);
            for (const std::string& operand : ops[i].operands) {
                const std::size_t point = operand.find('.');
                const int decimals = point == std::string::npos ? 0 : int(operand.size() - point - 1);
                EXPECT_LE(decimals, c.decimals) << ops[i].op << " " << operand;
            }
        }
        ASSERT_EQ(names[0], "m");
        ASSERT_EQ(names[1], "l");
        ASSERT_EQ(names.size(), 6u); // move, line, line to the arc, the arc, close, fill
        EXPECT_EQ(names[3], c.decimals == 1 ? "l" : "c");
        const std::vector<std::string>& m = ops[1].operands;
        const std::vector<std::string>& l = ops[2].operands;
        for (const std::string& operand : {m[0], m[1], l[0], l[1]}) {
            const std::size_t point = operand.find('.');
            ASSERT_NE(point, std::string::npos) << operand;
            EXPECT_EQ(int(operand.size() - point - 1), c.decimals) << operand;
        }
        const double step = 1.0 / std::pow(10.0, c.decimals);
        for (const auto& [written, wanted] : {std::pair{m[0], x}, {m[1], y}, {l[0], y}, {l[1], x}})
            EXPECT_LE(std::fabs(std::stod(written) - wanted), 0.5 * step + 1e-6) << written;
        EXPECT_LT(step * c.scale, 0.01);        // finer than 0.01 points on the page
        EXPECT_GE(10.0 * step * c.scale, 0.01); // and one decimal fewer would not be
    }
}

// A large picture: its stream runs over many blocks, plain and deflated, and stays whole.
TEST(PdfKit, LargePicturesStayWhole)
{
    std::size_t sizes[2] = {0, 0};
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        // 60 x 40 dots 10 points apart, each a filled circle, and a stroked grid line per row.
        const std::string path = writePdf("large", 600, 400, compress, [](CPDFdoc* pdf) {
            for (int row = 0; row < 40; ++row) {
                for (int column = 0; column < 60; ++column) {
                    cpdf_rawCircle(pdf, 5 + 10 * column, 5 + 10 * row, 2.5f);
                    cpdf_setgray(pdf, 0.0f);
                    cpdf_fill(pdf);
                }
                cpdf_moveto(pdf, 0, (10 + 10 * row) / 72.0f);
                cpdf_lineto(pdf, 600 / 72.0f, (10 + 10 * row) / 72.0f);
                cpdf_stroke(pdf);
            }
        });
        ASSERT_TRUE(pdfIsValid(path));
        sizes[compress] = readFile(path).size();
        const GreyImage page = renderPdfPage(path);
        // Dots and lines first, in the middle and last; nothing between them.
        expectInk(page, {{5, 5}, {305, 205}, {595, 395}, {1, 10}, {300, 200}, {599, 390}},
                  {{10, 5}, {310, 205}, {590, 395}, {0, 5}});
        // Per dot: grey, move, four curves, close, fill; per row: move, line, stroke.
        EXPECT_EQ(pdfOperations(pdfPageContent(path)).size(), 40u * (60u * 8u + 3u));
    }
    EXPECT_GT(sizes[0], 200000u); // several blocks
    EXPECT_LT(sizes[1] * 4, sizes[0]);
}

// A caller that changes the width, colour or transformation in the middle of a path still gets
// a stream without state operators inside paths, and the geometry it asked for.
TEST(PdfKit, StyleChangesInsideAPathStayOutOfIt)
{
    const std::string path = writePdf("midpath", 200, 200, false, [](CPDFdoc* pdf) {
        cpdf_rawMoveto(pdf, 20, 20);
        cpdf_rawLineto(pdf, 180, 20);
        cpdf_setlinewidth(pdf, 6.0f);
        cpdf_setrgbcolorStroke(pdf, 0.0f, 0.0f, 0.0f);
        cpdf_rawLineto(pdf, 180, 100);
        cpdf_scale(pdf, 2.0f, 2.0f); // later points are doubled
        cpdf_rawLineto(pdf, 50, 90); // page (100, 180)
        cpdf_translate(pdf, 10.0f, 0.0f); // applies before the scale
        cpdf_rawLineto(pdf, 0, 50);       // page (20, 100)
        cpdf_stroke(pdf);
        // Both stay in force after the paint.
        cpdf_rawMoveto(pdf, 10, 30);
        cpdf_setgray(pdf, 0.0f);
        cpdf_rawLineto(pdf, 40, 30);
        cpdf_rawLineto(pdf, 40, 40);
        cpdf_closepath(pdf);
        cpdf_fill(pdf); // the triangle (40, 60) (100, 60) (100, 80)
    });
    ASSERT_TRUE(pdfIsValid(path));
    expectPathsUninterrupted(pdfOperations(pdfPageContent(path)));
    expectInk(renderPdfPage(path),
              {{100, 20}, {180, 60}, {140, 140}, {100, 180}, {25, 105}, {90, 65}},
              {{100, 100}, {12, 100}, {50, 75}, {100, 26}});
}

// Numbers are written with a decimal point whatever the process locale says.
TEST(PdfKit, NumbersUseADecimalPointInAnyLocale)
{
    std::string path;
    {
        InGermanLocale german;
        if (!german.active())
            GTEST_SKIP() << "no German locale can be made here";
        path = writePdf("locale", 200, 100, false, [](CPDFdoc* pdf) {
            cpdf_setlinewidth(pdf, 2.5f);
            cpdf_moveto(pdf, 0.5f, 0.25f);
            cpdf_lineto(pdf, 2.5f, 1.25f);
            cpdf_stroke(pdf);
        });
    }
    ASSERT_TRUE(pdfIsValid(path));
    const auto ops = pdfOperations(pdfPageContent(path));
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].operands, std::vector<std::string>{"2.5"});
    EXPECT_EQ(ops[1].operands, (std::vector<std::string>{"36", "18"}));
    EXPECT_EQ(ops[2].operands, (std::vector<std::string>{"180", "90"}));
    expectInk(renderPdfPage(path), {{108, 54}}, {{20, 80}});
}

// A save that cannot create, write or close its file says so; a good one after it still works.
TEST(PdfKit, FailedSavesAreReported)
{
    const std::string good = outputPath("good.pdf");
    const char* targets[] = {"/nonexistent-folder/x.pdf", "/dev/full", "/tmp", ""};
    CPDFdoc* pdf = cpdf_open(0, nullptr);
    cpdf_pageInit(pdf, 1, 0, "0 0 100 100", "0 0 100 100");
    cpdf_rawCircle(pdf, 50, 50, 20);
    cpdf_fill(pdf);
    for (const char* target : targets)
        EXPECT_EQ(cpdf_savePDFmemoryStreamToFile(pdf, target), -1) << target;
    EXPECT_EQ(cpdf_savePDFmemoryStreamToFile(pdf, nullptr), -1);
    EXPECT_EQ(cpdf_savePDFmemoryStreamToFile(pdf, good.c_str()), 0);
    cpdf_close(pdf);
    ASSERT_TRUE(pdfIsValid(good));
    expectInk(renderPdfPage(good), {{50, 50}}, {{5, 5}});

    // Without a document every call does nothing.
    EXPECT_EQ(cpdf_savePDFmemoryStreamToFile(nullptr, good.c_str()), -1);
    cpdf_moveto(nullptr, 1, 1);
    cpdf_stroke(nullptr);
    cpdf_finalizeAll(nullptr);
    cpdf_close(nullptr);
}

// Documents that callers may produce by mistake still come out valid: no page, unreadable box
// texts, paths left unpainted, drawing after completion.
TEST(PdfKit, OddCallSequencesStillGiveValidFiles)
{
    struct Case {
        const char* name;
        std::function<void(CPDFdoc*)> calls;
        const char* pageSize;
        const char* message;
    };
    const Case cases[] = {
        {"no page", [](CPDFdoc*) {}, "612 x 792 pts (letter)", ""},
        {"unreadable boxes",
         [](CPDFdoc* pdf) { EXPECT_EQ(cpdf_pageInit(pdf, 1, 0, "0 0 abc", nullptr), -1); },
         "612 x 792 pts (letter)", "unusable media box \"0 0 abc\""},
        {"empty box", [](CPDFdoc* pdf) { cpdf_pageInit(pdf, 1, 0, "0 0 0 0", "0 0 0 0"); },
         "612 x 792 pts (letter)", "unusable media box"},
        {"unpainted path and lines without a move",
         [](CPDFdoc* pdf) {
             cpdf_pageInit(pdf, 1, 0, "0 0 300 200", "0 0 300 200");
             cpdf_lineto(pdf, 1, 1); // starts the path
             cpdf_lineto(pdf, 2, 1);
             cpdf_stroke(pdf);
             cpdf_closepath(pdf); // nothing to close
             cpdf_fill(pdf);      // nothing to fill
             cpdf_rawMoveto(pdf, 0, 0);
             cpdf_rawLineto(pdf, 10, 10); // never painted
         },
         "300 x 200 pts", ""},
        {"drawing after completion",
         [](CPDFdoc* pdf) {
             cpdf_pageInit(pdf, 1, 0, "0 0 300 200", "0 0 300 200");
             cpdf_finalizeAll(pdf);
             cpdf_rawCircle(pdf, 10, 10, 5);
             cpdf_fill(pdf);
         },
         "300 x 200 pts", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = outputPath("odd.pdf");
        CaptureStdout capture;
        CPDFdoc* pdf = cpdf_open(0, nullptr);
        c.calls(pdf);
        EXPECT_EQ(cpdf_savePDFmemoryStreamToFile(pdf, path.c_str()), 0);
        cpdf_close(pdf);
        const std::string printed = capture.stop();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        if (!*c.message) {
            EXPECT_EQ(printed, "");
        }
        ASSERT_TRUE(pdfIsValid(path));
        EXPECT_EQ(pdfInfo(path)["Page size"], c.pageSize);
        expectPathsUninterrupted(pdfOperations(pdfPageContent(path)));
    }
}
