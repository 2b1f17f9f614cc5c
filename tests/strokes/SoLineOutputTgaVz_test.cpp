// The TGA snapshot: header and size, an empty picture, dot polygons, the blend on white and on
// grey, where screen points land, strokes inked where the stroke covers (read back from the file),
// rendering within each path's box identical to the whole canvas, outlines with coincident points
// that do not hang the rasteriser, and failed writes reported with a later arming writing again.
#include "CaptureStdout.h"
#include "StrokeScene.h"
#include "TestFiles.h"

#include "strokes/SoLineOutputTgaVz.h"

#include <libart_lgpl/art_svp.h>
#include <libart_lgpl/art_svp_intersect.h>
#include <libart_lgpl/art_svp_vpath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

// A TGA file as written: the header and the pixels, rows from the top.
struct Tga {
    std::vector<std::uint8_t> header;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::size_t fileSize = 0;
    std::uint8_t at(int column, int rowFromTop) const
    {
        return pixels[std::size_t(rowFromTop) * std::size_t(width) + std::size_t(column)];
    }
};

Tga readTga(const std::string& path)
{
    Tga t;
    const std::string bytes = readFile(path);
    t.fileSize = bytes.size();
    if (bytes.size() < 18)
        return t;
    t.header.assign(bytes.begin(), bytes.begin() + 18);
    t.width = t.header[12] | (t.header[13] << 8);
    t.height = t.header[14] | (t.header[15] << 8);
    t.pixels.assign(bytes.begin() + 18, bytes.end());
    return t;
}

// A TGA output after a stroke scene.
struct TgaScene : StrokeScene {
    TgaScene(const std::string& settings, int width, int height)
        : StrokeScene(settings + " SoLineOutputTgaVz {}", width, height)
    {
        output = static_cast<SoLineOutputTgaVz*>(find("SoLineOutputTgaVz"));
    }
    // Arms the output and renders; returns what was printed.
    std::string write(const std::string& path)
    {
        output->fileName = path.c_str();
        output->writeRequested = true;
        CaptureStdout capture;
        render();
        return capture.stop();
    }
    SoLineOutputTgaVz* output = nullptr;
};

// A node without a scene, for the raster operations.
struct Canvas {
    Canvas(int w, int h) : node(new SoLineOutputTgaVz)
    {
        node->ref();
        node->begin(w, h);
    }
    ~Canvas() { node->unref(); }
    std::uint8_t at(int column, int row) const
    {
        return node->canvas[std::size_t(row) * std::size_t(node->width) + std::size_t(column)];
    }
    SoLineOutputTgaVz* node;
};

// The path rasterised over a whole white canvas by libart directly (nonzero rule), blended by
// the output's span callback.
std::vector<std::uint8_t> libartCanvas(std::vector<ArtVpath> path, int w, int h)
{
    std::vector<std::uint8_t> canvas(std::size_t(w) * h, 255);
    ArtSVP* svp = art_svp_from_vpath(path.data());
    ArtSvpWriter* writer = art_svp_writer_rewind_new(ART_WIND_RULE_NONZERO);
    art_svp_intersector(svp, writer);
    ArtSVP* filled = art_svp_writer_rewind_reap(writer);
    SoLineOutputTgaVz::SpanState state{canvas.data(), w, 0, w};
    art_svp_render_aa(filled, 0, 0, w, h, &SoLineOutputTgaVz::spanCallback, &state);
    art_svp_free(filled);
    art_svp_free(svp);
    return canvas;
}

} // namespace

TEST(LineOutputTgaVz, HeaderOfAnEmptyPicture)
{
    const std::string path = outputPath("tga");
    TgaScene scene("SoLineSettingsVz {} ", 800, 600);
    scene.source.indices = {-1, -1};
    scene.source.coords = {SbVec3f(0, 0, 0)};
    const std::string out = scene.write(path);
    EXPECT_EQ(out.find("couldn't"), std::string::npos) << out;
    const Tga t = readTga(path);
    const std::vector<std::uint8_t> header = {0, 0, 3, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0x20, 0x03, 0x58, 0x02, 8, 0x20};
    EXPECT_EQ(t.header, header);
    EXPECT_EQ(t.fileSize, 18u + 800u * 600u);
    ASSERT_EQ(t.pixels.size(), 800u * 600u);
    for (std::uint8_t p : t.pixels)
        ASSERT_EQ(p, 255);
    EXPECT_EQ(scene.output->canvas, nullptr);
    EXPECT_FALSE(scene.output->writeRequested);
}

TEST(LineOutputTgaVz, DotPolygonsHaveOddCornerCounts)
{
    // The dot at the canvas centre, rasterised: the same pixels as libart's own rendering of
    // the n-gon with a corner on the x axis, and not those of the neighbouring odd counts.
    const struct {
        float radius;
        int corners;
    } cases[] = {{0.5f, 5}, {2.0f, 5}, {2.5f, 7}, {3.0f, 7}, {5.0f, 11}, {10.0f, 21}, {100.0f, 211}};
    for (const auto& c : cases) {
        const int size = int(2 * c.radius) + 8;
        Canvas canvas(size, size);
        canvas.node->fillCircle(SbVec2f(0, 0), c.radius);
        const std::vector<std::uint8_t> got(canvas.node->canvas.get(),
                                            canvas.node->canvas.get() + std::size_t(size) * size);
        auto polygon = [&](int n) {
            std::vector<ArtVpath> path;
            for (int i = 0; i <= n; ++i) {
                const double a = i * 2 * pi / n;
                path.push_back({i == 0 ? ART_MOVETO : ART_LINETO,
                                size / 2.0 + c.radius * std::cos(a),
                                size / 2.0 - c.radius * std::sin(a)});
            }
            path.push_back({ART_END, 0, 0});
            return libartCanvas(path, size, size);
        };
        EXPECT_EQ(got, polygon(c.corners)) << c.radius;
        EXPECT_NE(got, polygon(c.corners + 2)) << c.radius;
        if (c.corners > 5) {
            EXPECT_NE(got, polygon(c.corners - 2)) << c.radius;
        }
    }
}

TEST(LineOutputTgaVz, BlendsMultiplicatively)
{
    // Coverage runs of one row: 127 on white gives 128, 254 gives 1, full coverage 0; a second
    // partial pass darkens again and black stays black.
    std::vector<std::uint8_t> row(8, 255);
    row[6] = 0;
    row[7] = 100;
    SoLineOutputTgaVz::SpanState state{row.data(), 8, 0, 8};
    ArtSVPRenderAAStep steps[] = {{2, (254 - 127) << 16}, {3, 1 << 16}, {4, -(255 << 16)},
                                  {6, 127 << 16}};
    SoLineOutputTgaVz::spanCallback(&state, 0, 127 << 16, steps, 4);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{128, 128, 1, 0, 255, 255, 0, 50}));
    EXPECT_EQ(state.row, row.data() + 8);
    row.assign(4, 128);
    state = {row.data(), 4, 0, 4};
    SoLineOutputTgaVz::spanCallback(&state, 0, 127 << 16, nullptr, 0);
    EXPECT_EQ(row, (std::vector<std::uint8_t>(4, 64)));
}

TEST(LineOutputTgaVz, ScreenPointsLandWhereTheyAre)
{
    // The screen origin is the centre pixel; y up is towards the top row.
    Canvas canvas(41, 31);
    canvas.node->fillCircle(SbVec2f(0, 0), 0.5f);
    canvas.node->fillCircle(SbVec2f(-10, 8), 2.0f);
    int darkest = 255, column = -1, row = -1;
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 41; ++c)
            if (canvas.at(c, r) < darkest && !(c < 15 && r < 11)) {
                darkest = canvas.at(c, r);
                column = c;
                row = r;
            }
    EXPECT_EQ(column, 20);
    EXPECT_EQ(row, 15);
    EXPECT_LT(canvas.at(int(20.5f - 10), int(15.5f - 8)), 64);
    EXPECT_EQ(canvas.at(int(20.5f - 10), int(15.5f + 8)), 255);
}

TEST(LineOutputTgaVzRender, StrokesAreInkedWhereTheyCover)
{
    const struct {
        const char* name;
        std::vector<SbVec2f> points;
        std::vector<float> thickness;
    } cases[] = {
        {"horizontal", {SbVec2f(-40, 0.3f), SbVec2f(40, 0.3f)}, {}},
        {"turns", {SbVec2f(-50, -30), SbVec2f(-10, 30), SbVec2f(0, -30), SbVec2f(40, 35)}, {}},
        {"reversal", {SbVec2f(-40, 0), SbVec2f(30, 0), SbVec2f(-20, 0)}, {}},
        {"swelling", {SbVec2f(-45, 0), SbVec2f(0, 10), SbVec2f(45, -5)}, {0.3f, 2.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        const std::string path = outputPath("tga");
        TgaScene scene("SoLineSettingsVz { lineWidth 12 maxWidth 100 } ", 128, 96);
        scene.polyline(c.points);
        scene.source.thickness = c.thickness;
        scene.write(path);
        const Tga t = readTga(path);
        ASSERT_EQ(t.width, 128);
        ASSERT_EQ(t.height, 96);
        std::vector<float> radii;
        for (std::size_t i = 0; i < c.points.size(); ++i)
            radii.push_back(c.thickness.empty() ? 6.0f : 6.0f * c.thickness[i]);
        // Column c, row r from the top: the screen point (c + 0.5 - 64, 48 - r - 0.5).
        const CoverageErrors e = compareCoverage(
            128, 96, c.points, radii, 1.0f, [&](int col, int row) { return t.at(col, row) < 128; },
            [&](int col, int row) { return SbVec2f(col + 0.5f - 64, 48 - row - 0.5f); });
        EXPECT_EQ(e.missing, 0) << c.name;
        EXPECT_EQ(e.extra, 0) << c.name;
        // Fully covered pixels are black, those far outside white.
        EXPECT_EQ(t.at(10, 2), 255) << c.name;
        if (c.points.size() == 2) {
            EXPECT_EQ(t.at(64, 47), 0) << c.name;
        }
    }
}

TEST(LineOutputTgaVz, BoxRenderingMatchesTheWholeCanvas)
{
    // Self-crossing paths with coincident points, each rasterised within its box by the output
    // and over the whole canvas by libart directly: the same pixels.
    std::srand(7);
    for (int shape = 0; shape < 20; ++shape) {
        const int w = 90, h = 70;
        Canvas canvas(w, h);
        std::vector<ArtVpath> path;
        const int n = 3 + shape % 9;
        for (int i = 0; i < n; ++i) {
            const double x = 10 + std::rand() % 70 + (std::rand() % 4) * 0.25;
            const double y = 5 + std::rand() % 60 + (std::rand() % 4) * 0.25;
            path.push_back({i == 0 ? ART_MOVETO : ART_LINETO, x, y});
            if (i % 3 == 1)
                path.push_back({ART_LINETO, x, y}); // a coincident point
        }
        path.push_back({ART_LINETO, path[0].x, path[0].y});
        path.push_back({ART_END, 0, 0});
        canvas.node->renderVpath(path);

        const std::vector<std::uint8_t> whole = libartCanvas(path, w, h);
        EXPECT_EQ(std::vector<std::uint8_t>(canvas.node->canvas.get(),
                                            canvas.node->canvas.get() + std::size_t(w) * h),
                  whole)
            << shape;
    }
}

TEST(LineOutputTgaVzRender, ManyStrokesWithCoincidentPointsFinish)
{
    // Strokes that double back over themselves and repeat points, as streamlines do.
    TgaScene scene("SoLineSettingsVz { lineWidth 3 maxWidth 20 tolerance 0 } ", 200, 200);
    std::srand(11);
    for (int s = 0; s < 600; ++s) {
        std::vector<SbVec2f> points;
        SbVec2f p(float(std::rand() % 180 - 90), float(std::rand() % 180 - 90));
        for (int i = 0; i < 8; ++i) {
            points.push_back(p);
            if (i % 3 == 0)
                points.push_back(p);
            p += SbVec2f(float(std::rand() % 9 - 4), float(std::rand() % 9 - 4));
        }
        scene.polyline(points);
        for (std::size_t i = 0; i < points.size(); ++i)
            scene.source.thickness.push_back(0.5f + float(std::rand() % 100) / 50.0f);
    }
    const std::string path = outputPath("tga");
    EXPECT_EQ(scene.write(path).find("couldn't"), std::string::npos);
    const Tga t = readTga(path);
    ASSERT_EQ(t.pixels.size(), 200u * 200u);
    int ink = 0;
    for (std::uint8_t p : t.pixels)
        ink += p < 128;
    EXPECT_GT(ink, 2000);
}

TEST(LineOutputTgaVzRender, FailedWritesAreReportedAndALaterArmingWrites)
{
    TgaScene scene("SoLineSettingsVz {} ", 32, 32);
    scene.polyline({SbVec2f(0, 0)});
    const std::string missing = outputPath("no-such-folder") + "/picture.tga";
    const std::string out = scene.write(missing);
    EXPECT_NE(out.find("\ncouldn't write TGA!\n"), std::string::npos) << out;
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(scene.output->writeRequested);
    EXPECT_FALSE(scene.output->written);
    EXPECT_EQ(scene.output->canvas, nullptr);
    if (fileExists("/dev/full")) { // opens, but the data never fits
        const std::string full = scene.write("/dev/full");
        EXPECT_NE(full.find("\ncouldn't write TGA!\n"), std::string::npos) << full;
        EXPECT_FALSE(scene.output->written);
    }
    const std::string path = outputPath("tga");
    EXPECT_EQ(scene.write(path).find("couldn't"), std::string::npos);
    EXPECT_TRUE(scene.output->written);
    EXPECT_EQ(readTga(path).fileSize, 18u + 32u * 32u);
}

TEST(LineOutputTgaVzRender, BadValuesWriteWithoutFaults)
{
    // Non-finite coordinates, thickness and density and a segment of 10^12 pixels: both
    // snapshots are written without a floating-point fault, the good stroke inked.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* output : {"SoLineOutputTgaVz", "SoLineOutputPdfVz"}) {
        StrokeScene scene(std::string("SoLineSettingsVz { lineWidth 6 maxWidth 20 } ") + output +
                              " {}",
                          64, 64);
        scene.polyline({SbVec2f(-20, 10), SbVec2f(20, 10)});
        scene.polyline({SbVec2f(-20, 0), SbVec2f(1e12f, 0)});
        scene.source.coords.emplace_back(nan, 0.0f, 0.0f);
        scene.source.coords.emplace_back(inf, 1.0f, 0.0f);
        scene.source.indices.insert(scene.source.indices.end(), {4, 5, 0, -1});
        scene.source.thickness = {1, 1, nan, inf, 1, 1, 1};
        scene.source.density = {1, 1, 0.3f, 0.3f, nan, inf, -inf};
        auto* node = static_cast<SoLineOutputVz*>(scene.find(output));
        const std::string path = outputPath(output[10] == 'T' ? "tga" : "pdf");
        node->fileName = path.c_str();
        node->writeRequested = true;
        CaptureStdout capture;
        scene.render();
        const std::string out = capture.stop();
        EXPECT_EQ(out.find("couldn't"), std::string::npos) << out;
        EXPECT_FALSE(node->writeRequested) << output;
        EXPECT_TRUE(fileExists(path)) << output;
        if (output[10] == 'T') {
            EXPECT_EQ(readTga(path).at(32, 32 - 10 - 1), 0);
        }
    }
}
