// Models whose faces point the other way, in the running program: every sample model with every
// face wound the other way shows the silhouettes of the original, as many strokes and a picture
// of the same tones, whether it is closed (and turned outward when it is built) or open (and its
// strokes seen on its back side); a closed one whose normals point in shows exactly the original.
#include "StrakelApplication.h"
#include "StrakelDriver.h"

#include "PointSets.h"
#include "SampleModel.h"
#include "StripModel.h"
#include "TestFiles.h"

#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QCheckBox>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The points of the current line set at one place of the line pipeline, at the last render
// traversal, and how many polylines they make.
struct LinePoints {
    std::vector<SbVec3f> points;
    int polylines = 0;

    static void capture(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        LinePoints* self = static_cast<LinePoints*>(data);
        SoState* state = action->getState();
        SoCacheElement::invalidate(state);
        const SbLineArray<int32_t> lines = SoLineCoordinateIndexElement::get(state);
        const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
        self->points.clear();
        self->polylines = 0;
        bool open = false;
        for (int32_t i = 0; i < lines.num; ++i) {
            const int32_t c = lines.values[i];
            if (c < 0) {
                self->polylines += open ? 1 : 0;
                open = false;
                continue;
            }
            if (c < coords->getNum())
                self->points.push_back(coords->get3(c));
            open = true;
        }
        self->polylines += open ? 1 : 0;
    }
};

// How dark a picture is, block by block: the mean of 255 - grey over blocks of 8 x 8 pixels.
std::vector<double> tones(const QImage& image)
{
    const int b = 8;
    std::vector<double> out;
    for (int by = 0; by + b <= image.height(); by += b)
        for (int bx = 0; bx + b <= image.width(); bx += b) {
            double sum = 0;
            for (int y = by; y < by + b; ++y)
                for (int x = bx; x < bx + b; ++x)
                    sum += 255 - qGray(image.pixel(x, y));
            out.push_back(sum / (b * b));
        }
    return out;
}

struct ToneDifference {
    double largest = 0; // of one block, in grey levels
    double share = 0;   // summed over the blocks, against the summed tone of the first picture
};
ToneDifference toneDifference(const QImage& a, const QImage& b)
{
    const std::vector<double> ta = tones(a), tb = tones(b);
    ToneDifference d;
    double total = 0, differing = 0;
    for (std::size_t i = 0; i < ta.size() && i < tb.size(); ++i) {
        d.largest = std::max(d.largest, std::fabs(ta[i] - tb[i]));
        total += ta[i];
        differing += std::fabs(ta[i] - tb[i]);
    }
    d.share = total > 0 ? differing / total : 0;
    return d;
}

// The converted sample model written again, its faces pointing the other way: every face of its
// strip sets wound the other way, or the strips as they are with normals that point into it.
enum class Turned { WINDING, NORMALS };
std::string writeTurned(const std::string& stem, Turned how)
{
    SoInput in;
    if (!in.openFile(sampleModel(stem).c_str(), TRUE))
        return "";
    SoSeparator* root = SoDB::readAll(&in);
    in.closeFile();
    if (!root)
        return "";
    root->ref();
    SoSearchAction search;
    search.setType(SoIndexedTriangleStripSet::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    const SoCoordinate3* points = findNode<SoCoordinate3>(root);
    for (int i = 0; i < search.getPaths().getLength() && points; ++i) {
        SoPath* path = search.getPaths()[i];
        auto* strips = static_cast<SoIndexedTriangleStripSet*>(path->getTail());
        StripModel model;
        model.coordinates.assign(points->point.getValues(0), points->point.getValues(0) + points->point.getNum());
        model.coordIndex.assign(strips->coordIndex.getValues(0),
                                strips->coordIndex.getValues(0) + strips->coordIndex.getNum());
        if (how == Turned::WINDING) {
            model.withFacesReversed();
            strips->coordIndex.setValuesPointer(0, static_cast<const int32_t*>(nullptr));
            strips->coordIndex.setValues(0, int(model.coordIndex.size()), model.coordIndex.data());
            strips->coordIndex.setNum(int(model.coordIndex.size()));
            continue;
        }
        // Each point's normal: the sum of its triangles' normals as the strips wind them (the
        // models face out), turned around.
        std::vector<SbVec3f> normals(model.coordinates.size(), SbVec3f(0, 0, 0));
        for (const auto& t : SampleModel::triangles(model)) {
            const SbVec3f& a = model.coordinates[t[0]];
            const SbVec3f n = (model.coordinates[t[1]] - a).cross(model.coordinates[t[2]] - a);
            for (int k = 0; k < 3; ++k)
                normals[t[k]] -= n;
        }
        for (SbVec3f& n : normals)
            if (n.length() > 0)
                n.normalize();
        SoNormal* inward = new SoNormal;
        inward->vector.setValues(0, int(normals.size()), normals.data());
        auto* parent = static_cast<SoGroup*>(path->getNodeFromTail(1));
        parent->insertChild(inward, parent->findChild(strips));
        strips->normalIndex.setValues(0, strips->coordIndex.getNum(), strips->coordIndex.getValues(0));
        strips->normalIndex.setNum(strips->coordIndex.getNum());
    }
    const std::string file = outputPath(std::string(how == Turned::WINDING ? "wound-" : "normals-") + stem + ".iv");
    SoOutput out;
    const bool opened = points && out.openFile(file.c_str());
    if (opened) {
        SoWriteAction write(&out);
        write.apply(root);
        out.closeFile();
    }
    root->unref();
    return opened ? file : "";
}

struct Seen {
    LinePoints silhouettes, strokes;
    QImage picture;
    float separation = 0;
};

} // namespace

TEST(StrakelFacingRender, EverySampleModelWithEveryFaceReversedLooksAsTheOriginal)
{
    runStrakel({}, [](StrakelApplication* window) {
        QCheckBox* showStrokes = window->findChild<QCheckBox*>("showStreamlines");
        ASSERT_NE(showStrokes, nullptr);
        if (!showStrokes->isChecked())
            showStrokes->click();
        // Probes after each of the remover's two places in the line pipeline: the visible
        // silhouettes, then the visible strokes.
        SoSeparator* root = window->getSceneRoot();
        SoSearchAction search;
        search.setType(SoGenerateSilhouette::getClassTypeId());
        search.setSearchingAll(TRUE);
        search.apply(root);
        ASSERT_NE(search.getPath(), nullptr);
        SoSeparator* pipeline = static_cast<SoSeparator*>(search.getPath()->getNodeFromTail(1));
        Seen seen;
        LinePoints* after[2] = {&seen.silhouettes, &seen.strokes};
        std::vector<int> removers;
        for (int i = 0; i < pipeline->getNumChildren(); ++i)
            if (pipeline->getChild(i)->isOfType(SoLineHiddenLineRemover::getClassTypeId()))
                removers.push_back(i);
        ASSERT_EQ(removers.size(), 2u);
        for (int k = 1; k >= 0; --k) {
            SoCallback* probe = new SoCallback;
            probe->setCallback(LinePoints::capture, after[k]);
            pipeline->insertChild(probe, removers[size_t(k)] + 1);
        }
        SoStreamlinerVz* streamliner = findNode<SoStreamlinerVz>(root);
        ASSERT_NE(streamliner, nullptr);

        auto look = [&](const std::string& file) {
            window->openModelFile(QString::fromStdString(file));
            seen.picture = settledViewer(window);
            seen.separation = streamliner->separation;
            return seen;
        };
        for (const char* stem : {"cow", "fandisk", "spot", "teapot", "woody"}) {
            SCOPED_TRACE(stem);
            const bool closed = std::string(stem) == "cow" || std::string(stem) == "fandisk";
            const std::string wound = writeTurned(stem, Turned::WINDING);
            const std::string normals = closed ? writeTurned(stem, Turned::NORMALS) : "";
            ASSERT_FALSE(wound.empty());
            const Seen original = look(sampleModel(stem));
            const Seen reversed = look(wound);
            ASSERT_GT(original.strokes.polylines, 20);
            ASSERT_GT(original.separation, 0.0f);
            EXPECT_EQ(reversed.separation, original.separation);
            // The same silhouettes; strokes of the same density and a picture of the same tones.
            // The strokes lie elsewhere: the strips meet the points in another order, so the
            // field's optimisation rounds otherwise and the seeding goes another way.
            const double reach = 0.05 * original.separation;
            EXPECT_GT(matchedShare(original.silhouettes.points, reversed.silhouettes.points, reach), 0.99);
            EXPECT_GT(matchedShare(reversed.silhouettes.points, original.silhouettes.points, reach), 0.99);
            EXPECT_NEAR(double(reversed.strokes.points.size()), double(original.strokes.points.size()),
                        0.02 * double(original.strokes.points.size()));
            EXPECT_NEAR(double(reversed.strokes.polylines), double(original.strokes.polylines),
                        0.06 * double(original.strokes.polylines));
            const ToneDifference tone = toneDifference(original.picture, reversed.picture);
            EXPECT_LT(tone.share, 0.07) << "largest block difference " << tone.largest;
            if (!closed)
                continue;
            // With the strips as they are and normals that point in, a closed model is built
            // exactly as the original: the same strokes and the same picture.
            ASSERT_FALSE(normals.empty());
            const Seen byNormals = look(normals);
            EXPECT_EQ(byNormals.strokes.points, original.strokes.points);
            EXPECT_EQ(byNormals.silhouettes.points, original.silhouettes.points);
            EXPECT_TRUE(byNormals.picture == original.picture);
        }
    });
}
