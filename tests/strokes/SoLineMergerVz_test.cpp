/*
 * Tests the line merger node's three methods, applied in traversal order within one flat
 * separator. Store keeps the current line set in a store carried in the state and leaves an empty
 * set behind; merge appends the current set to the store, shifting its indices and padding or
 * trimming per-vertex thickness and density, and also leaves an empty set; restore publishes the
 * store as the current set. Source nodes publish line set snapshots, probe nodes copy the current
 * set back into snapshots, and a StoreProbe reads the store's vertex count. The tests check
 * attribute padding, self-merge after restore, callback traversals, and reading methods from scene
 * text.
 */
#include "strokes/SoLineMergerVz.h"

#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"
#include "strokes/SoLineMergerElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A line set for a source node (tests/lines LineSetSource).
LineSetSnapshot lineSet(std::vector<SbVec3f> coords, std::vector<int32_t> indices,
                        std::vector<float> thickness = {}, std::vector<float> density = {})
{
    // Moves each array into the snapshot; an empty thickness or density means that attribute is
    // absent.
    LineSetSnapshot s;
    s.coords = std::move(coords);
    s.indices = std::move(indices);
    s.thickness = std::move(thickness);
    s.density = std::move(density);
    return s;
}

// Reads the merger store's vertex count where it sits.
struct StoreProbe {
    // Stays -1 when the probe never sees a store in the state.
    int vertexCount = -1;
    // Not referenced here: the scene it is added to owns it.
    SoCallback* node = new SoCallback;
    StoreProbe() { node->setCallback(read, this); }
    static void read(void* data, SoAction* action)
    {
        // Reads the count only when the state holds a store.
        if (const SoLineMergerElementVz* store = SoLineMergerElementVz::get(action->getState()))
            static_cast<StoreProbe*>(data)->vertexCount = store->vertexCount;
    }
};

SoLineMergerVz* merger(SoLineMergerVz::Method method)
{
    auto* m = new SoLineMergerVz;
    m->method = method;
    return m;
}

// Points on the x axis; d and e lie apart from a, b and c, so merged coordinates are easy to tell
// apart.
const SbVec3f a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(5, 0, 0), e(6, 0, 0);

void expectEmpty(const LineSetSnapshot& s)
{
    EXPECT_TRUE(s.coords.empty());
    EXPECT_TRUE(s.indices.empty());
    EXPECT_TRUE(s.thickness.empty());
    EXPECT_TRUE(s.density.empty());
}

} // namespace

TEST(SoLineMergerVzRender, StoreMergeRestore)
{
    // Three vertices but two thickness values: the restored set shows the stored thickness padded
    // with 1.0 to {2, 3, 1} before the merged {7, 8}.
    LineSetSnapshot silhouettes = lineSet({a, b, c}, {0, 1, 2, -1}, {2.0f, 3.0f});
    silhouettes.taper = {0.5f, 0.5f, 0.5f};
    const LineSetSnapshot strokes = lineSet({d, e}, {0, 1, -1}, {7.0f, 8.0f});
    LineSetSnapshot afterStore, afterMerge, restored, restoredAgain;
    StoreProbe fresh, stored;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(fresh.node);
    root->addChild(newLineSetSource(&silhouettes));
    SoLineMergerVz* store = merger(SoLineMergerVz::LM_STORE);
    store->addChild(newLineSetProbe(&restored)); // never visited: the merger does not traverse children
    root->addChild(store);
    root->addChild(newLineSetProbe(&afterStore));
    root->addChild(stored.node);
    root->addChild(newLineSetSource(&strokes));
    root->addChild(merger(SoLineMergerVz::LM_MERGE));
    root->addChild(newLineSetProbe(&afterMerge));
    root->addChild(merger(SoLineMergerVz::LM_RESTORE));
    root->addChild(newLineSetProbe(&restored));
    root->addChild(merger(SoLineMergerVz::LM_RESTORE));
    root->addChild(newLineSetProbe(&restoredAgain));
    renderScene(root, 16, 16);
    root->unref();

    // The store exists in the state before any merger runs, with no vertices.
    EXPECT_EQ(fresh.vertexCount, 0);
    EXPECT_EQ(stored.vertexCount, 3);
    // Store and merge leave an empty set behind; the taper is not theirs.
    expectEmpty(afterStore);
    // The taper passes through store untouched: all three values are still there.
    EXPECT_EQ(afterStore.taper.size(), 3u);
    expectEmpty(afterMerge);

    // The child probe under the store adds no visit, so one visit means one traversal through the
    // restore.
    EXPECT_EQ(restored.traversals, 1);
    EXPECT_EQ(restored.coords, (std::vector<SbVec3f>{a, b, c, d, e}));
    // The merged strokes' indices 0 and 1 are shifted past the three stored vertices to 3 and 4.
    EXPECT_EQ(restored.indices, (std::vector<int32_t>{0, 1, 2, -1, 3, 4, -1}));
    EXPECT_EQ(restored.thickness, (std::vector<float>{2.0f, 3.0f, 1.0f, 7.0f, 8.0f}));
    EXPECT_TRUE(restored.density.empty());
    // A second restore in the same traversal publishes the same set again.
    EXPECT_EQ(restoredAgain.coords, restored.coords);
    EXPECT_EQ(restoredAgain.indices, restored.indices);
    EXPECT_EQ(restoredAgain.thickness, restored.thickness);
}

TEST(SoLineMergerVzRender, MergePadsAndDrops)
{
    struct Case {
        const char* what;
        std::vector<float> storedThickness, storedDensity, mergedThickness, mergedDensity;
        std::vector<float> thickness, density;
    };
    // Three stored vertices, two merged ones.
    const Case cases[] = {
        {"merged thickness short: padded", {1, 2, 3}, {}, {4}, {}, {1, 2, 3, 4, 1}, {}},
        {"merged thickness long: surplus dropped", {1, 2, 3}, {}, {4, 5, 6, 7}, {}, {1, 2, 3, 4, 5}, {}},
        {"stored thickness long: surplus dropped first", {1, 2, 3, 9}, {}, {4, 5}, {}, {1, 2, 3, 4, 5}, {}},
        {"no merged thickness: stored padded to every vertex", {1, 2, 3}, {}, {}, {}, {1, 2, 3, 1, 1}, {}},
        {"density alike", {}, {0.5f}, {}, {0.2f, 0.3f}, {}, {0.5f, 1, 1, 0.2f, 0.3f}},
        {"no merged density: stored padded", {}, {0.5f, 0.6f, 0.7f}, {}, {}, {}, {0.5f, 0.6f, 0.7f, 1, 1}},
        {"neither: nothing", {}, {}, {}, {}, {}, {}},
    };
    // For example, "merged thickness short" stores {1, 2, 3}; the merged {4} is padded with 1.0 to
    // its two vertices, giving {1, 2, 3, 4, 1}.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Two stored lines, the second a single vertex, so a line of one vertex must survive the
        // merge.
        const LineSetSnapshot first = lineSet({a, b, c}, {0, 1, -1, 2, -1}, k.storedThickness, k.storedDensity);
        const LineSetSnapshot second = lineSet({d, e}, {1, 0, -1}, k.mergedThickness, k.mergedDensity);
        LineSetSnapshot restored;
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(newLineSetSource(&first));
        root->addChild(merger(SoLineMergerVz::LM_STORE));
        root->addChild(newLineSetSource(&second));
        root->addChild(merger(SoLineMergerVz::LM_MERGE));
        root->addChild(merger(SoLineMergerVz::LM_RESTORE));
        root->addChild(newLineSetProbe(&restored));
        renderScene(root, 16, 16);
        root->unref();
        // The merged indices 1 and 0 become 4 and 3, after the three stored vertices; the -1 ends
        // stay.
        EXPECT_EQ(restored.indices, (std::vector<int32_t>{0, 1, -1, 2, -1, 4, 3, -1}));
        EXPECT_EQ(restored.thickness, k.thickness);
        EXPECT_EQ(restored.density, k.density);
    }
}

// After a restore the current line set is the store's own arrays.  Merging it appends the
// restored set to itself: both halves must equal the restored set, attributes included; storing
// it keeps it as it is.  The set is large enough that appending reallocates every array.
TEST(SoLineMergerVzRender, MergeOrStoreAfterRestoreReadsTheRestoredSetWhole)
{
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    std::vector<float> thickness, density;
    // 40 lines of 3 vertices: n is 120 coordinates and 160 indices. Every vertex gets its own
    // thickness and density, so a half taken from the wrong place would show.
    for (int line = 0; line < 40; ++line) {
        for (int k = 0; k < 3; ++k) {
            indices.push_back(int32_t(coords.size()));
            coords.emplace_back(float(line), float(k), 0.5f * float(line + k));
            thickness.push_back(1.0f + 0.25f * float(coords.size()));
            density.push_back(0.01f * float(coords.size()));
        }
        indices.push_back(-1);
    }
    const int n = int(coords.size());
    const LineSetSnapshot first = lineSet(coords, indices, thickness, density);

    struct Case {
        const char* what;
        SoLineMergerVz::Method second;
        int copies;
    };
    const Case cases[] = {
        {"restore, merge: the set twice", SoLineMergerVz::LM_MERGE, 2},
        {"restore, store: the set once", SoLineMergerVz::LM_STORE, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LineSetSnapshot restored;
        StoreProbe stored;
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(newLineSetSource(&first));
        root->addChild(merger(SoLineMergerVz::LM_STORE));
        root->addChild(merger(SoLineMergerVz::LM_RESTORE));
        root->addChild(merger(k.second));
        root->addChild(stored.node);
        root->addChild(merger(SoLineMergerVz::LM_RESTORE));
        root->addChild(newLineSetProbe(&restored));
        renderScene(root, 16, 16);
        root->unref();

        // 240 vertices after restore and merge, 120 after restore and store.
        EXPECT_EQ(stored.vertexCount, n * k.copies);
        ASSERT_EQ(restored.coords.size(), std::size_t(n * k.copies));
        ASSERT_EQ(restored.indices.size(), indices.size() * std::size_t(k.copies));
        ASSERT_EQ(restored.thickness.size(), std::size_t(n * k.copies));
        ASSERT_EQ(restored.density.size(), std::size_t(n * k.copies));
        for (int copy = 0; copy < k.copies; ++copy) {
            SCOPED_TRACE(copy);
            // Slice number copy of length size; for copy 1 of the coordinates this is elements 120
            // to 239.
            const auto half = [&](const auto& all, std::size_t size) {
                return std::vector<typename std::decay_t<decltype(all)>::value_type>(
                    all.begin() + std::ptrdiff_t(size * std::size_t(copy)),
                    all.begin() + std::ptrdiff_t(size * std::size_t(copy + 1)));
            };
            EXPECT_EQ(half(restored.coords, coords.size()), coords);
            EXPECT_EQ(half(restored.thickness, thickness.size()), thickness);
            EXPECT_EQ(half(restored.density, density.size()), density);
            // Second-half indices point past the first copy, so 120 is subtracted from each; the
            // -1 line ends are left as they are.
            std::vector<int32_t> shifted = half(restored.indices, indices.size());
            for (int32_t& i : shifted)
                if (i >= 0)
                    i -= int32_t(n * copy);
            EXPECT_EQ(shifted, indices);
        }
    }
}

TEST(SoLineMergerVzRender, CallbackTraversalsMergeAlikeAndSkipTheChildren)
{
    const LineSetSnapshot first = lineSet({a, b}, {0, 1, -1}, {2.0f, 3.0f});
    const LineSetSnapshot second = lineSet({c, d, e}, {2, 1, 0, -1});
    LineSetSnapshot restored, child;
    restored.recordCallbacks = true;
    child.recordCallbacks = true;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(newLineSetSource(&first));
    root->addChild(merger(SoLineMergerVz::LM_STORE));
    root->addChild(newLineSetSource(&second));
    SoLineMergerVz* merge = merger(SoLineMergerVz::LM_MERGE);
    merge->addChild(newLineSetProbe(&child));
    root->addChild(merge);
    root->addChild(merger(SoLineMergerVz::LM_RESTORE));
    root->addChild(newLineSetProbe(&restored));
    SoCallbackAction action;
    action.apply(root);
    root->unref();
    // The probe under the merging node never runs: the merger does not traverse its children.
    EXPECT_EQ(child.traversals, 0);
    EXPECT_EQ(restored.coords, (std::vector<SbVec3f>{a, b, c, d, e}));
    // The second set's indices 2, 1, 0 shift past the two stored vertices to 4, 3, 2.
    EXPECT_EQ(restored.indices, (std::vector<int32_t>{0, 1, -1, 4, 3, 2, -1}));
    // The stored thickness is padded to every merged vertex although the merged set has none.
    EXPECT_EQ(restored.thickness, (std::vector<float>{2.0f, 3.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(SoLineMergerVzRender, ReadByNameWithItsMethods)
{
    // The first merger sets no method, so it reads back the default, which the expected values
    // show to be LM_STORE.
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "SoLineMergerVz { } SoLineMergerVz { method LM_MERGE } "
                                  "SoLineMergerVz { method LM_RESTORE }\n");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChildren(), 3);
    const int expected[] = {SoLineMergerVz::LM_STORE, SoLineMergerVz::LM_MERGE, SoLineMergerVz::LM_RESTORE};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(root->getChild(i)->isOfType(SoLineMergerVz::getClassTypeId()));
        EXPECT_EQ(static_cast<SoLineMergerVz*>(root->getChild(i))->method.getValue(), expected[i]);
    }
    root->unref();
}
