/*
 * Checks that initLibraryClasses registers the library's node, element, action and engine types
 * with the Inventor type system, that a repeated call adds no types, and that each type sits
 * directly below the expected parent. Types are resolved by name with SoType::fromName, as a scene
 * file would resolve them. Each failure message carries the name, so a missing or misplaced class
 * is identified. Only the first test calls initLibraryClasses itself; the others rely on the
 * classes already being registered when they run.
 */
#include "mesh/initLibraryClasses.h"

#include <Inventor/SbName.h>
#include <Inventor/SoType.h>
#include <Inventor/actions/SoAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoElement.h>
#include <Inventor/engines/SoEngine.h>
#include <Inventor/lists/SoTypeList.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <gtest/gtest.h>

namespace {

// Sums the counts that getAllDerivedFrom returns under the four root classes; the list only
// collects the found types and is then discarded.
int registeredTypes()
{
    // One list is shared by the four calls; only their return values matter, so its contents are
    // never read.
    SoTypeList all;
    return SoType::getAllDerivedFrom(SoNode::getClassTypeId(), all) +
           SoType::getAllDerivedFrom(SoElement::getClassTypeId(), all) +
           SoType::getAllDerivedFrom(SoAction::getClassTypeId(), all) +
           SoType::getAllDerivedFrom(SoEngine::getClassTypeId(), all);
}

} // namespace

// Two measures are compared: the count under the four roots, and the global type count, which also
// catches a repeated registration outside those hierarchies.
TEST(InitLibraryClasses, SecondCallRegistersNothing)
{
    initLibraryClasses(); // the test main called it once already
    // Both counts are taken after a call, so the second call must leave them unchanged.
    const int before = registeredTypes();
    const int typesBefore = SoType::getNumTypes();
    initLibraryClasses();
    EXPECT_EQ(registeredTypes(), before);
    EXPECT_EQ(SoType::getNumTypes(), typesBefore);
}

// canCreateInstance separates concrete classes, which need a create function, from abstract ones
// registered without one.
TEST(InitLibraryClasses, RegistersTheLibraryClassesByName)
{
    // Nodes are created by name, as a scene file would; elements only need a valid type.
    const char* nodes[] = {"SoGenerateSilhouette", "SoGenerateWingedEdge", "SoModifyWingedEdge", "SoWingedEdge",
                           "SoWingedEdgeOutput", "SoStoreWingedEdge", "SoSelectWingedEdge",
                           "SoGenerateHeModelVz", "SoGenerateCurvatureVz", "SoLineModifier",
                           "SoLineShape", "SoLineOutput",
                           "SoLineThickener", "SoLinePurifier", "SoLineConcatenator",
                           "SoLineHiddenLineRemover", "SoLineDensifierVz", "SoLineThickenerVz",
                           "SoGenerateFlowFieldVz", "SoFlowFieldVz", "SoStreamlinerVz",
                           "SoLineMergerVz", "SoLineSettingsVz", "SoLineShapeVz",
                           "SoLineOutputPdfVz", "SoLineOutputTgaVz", "SoLineParameterization",
                           "SoLineTextureCoordinateGenerator", "SoLineEraser", "SoLineManager",
                           "SoLineBezifier", "SoLineCoordinateOrientation", "SoLinePerturbator",
                           "SoLineSubdivider", "SoImageModifier", "SoImageDitherer",
                           "SoImageFilterer", "SoImageIncrementalTexturer", "SoImagePaster",
                           "SoImageReader", "SoImageSelector", "SoAlphaScreenShape",
                           "SoCartoonShader", "SoGenerateIlluminatedGeometry",
                           "SoAnimatedCoordinate3", "SoTimeManager", "SoKvCube",
                           "SoKvIndexedTriangleStripSet", "SoKvLineStyle", "SoTextAnnotation",
                           "SoClearGLBuffers", "SoStopWatch", "SoEdgeEmphasize", "SoOutline"};
    // Elements are only checked for registration and derivation; their creatability is not tested.
    const char* elements[] = {"SoWingedEdgeElement", "SoCurvatureElementVz", "SoHeModelElementVz",
                              "SoLineThicknessElement", "SoLineCoordinateIndexElement",
                              "SoOrientedCoordinateElement", "SoLineTextureCoordinateElement",
                              "SoLineParameterizationElement", "SoLineTaperElementVz",
                              "SoLineTriangleElementVz", "SoLineDensityElementVz",
                              "SoFlowFieldElementVz", "SoLineMergerElementVz",
                              "SoLineSettingsElementVz", "SoWingedEdgeListElement",
                              "SoIlluminatedGeometryElement"};
    for (const char* name : nodes) {
        const SoType type = SoType::fromName(SbName(name));
        // ASSERT ends the test at the first unknown name, because the checks below it are
        // meaningless on a bad type.
        ASSERT_FALSE(type.isBad()) << name;
        EXPECT_TRUE(type.isDerivedFrom(SoNode::getClassTypeId())) << name;
        EXPECT_TRUE(type.canCreateInstance()) << name;
    }
    // Abstract nodes: registered, not creatable.
    for (const char* name : {"SoLineOutputVz"}) {
        const SoType type = SoType::fromName(SbName(name));
        ASSERT_FALSE(type.isBad()) << name;
        EXPECT_TRUE(type.isDerivedFrom(SoNode::getClassTypeId())) << name;
        EXPECT_FALSE(type.canCreateInstance()) << name;
    }
    // The render action: registered, not creatable.
    {
        // The action is expected to be registered without a create function, so canCreateInstance
        // is false.
        const SoType type = SoType::fromName(SbName("SoKvRenderAction"));
        ASSERT_FALSE(type.isBad());
        EXPECT_TRUE(type.isDerivedFrom(SoAction::getClassTypeId()));
        EXPECT_FALSE(type.canCreateInstance());
    }
    for (const char* name : elements) {
        const SoType type = SoType::fromName(SbName(name));
        ASSERT_FALSE(type.isBad()) << name;
        EXPECT_TRUE(type.isDerivedFrom(SoElement::getClassTypeId())) << name;
    }
    // Engines must also be creatable by name, as scene files connect them by type name.
    for (const char* name : {"SoPositionInterpolator", "SoOrientationInterpolator"}) {
        const SoType type = SoType::fromName(SbName(name));
        ASSERT_FALSE(type.isBad()) << name;
        EXPECT_TRUE(type.isDerivedFrom(SoEngine::getClassTypeId())) << name;
        EXPECT_TRUE(type.canCreateInstance()) << name;
    }
}

// getParent compares the direct parent, unlike isDerivedFrom, so a class registered one level too
// high or too low fails.
TEST(InitLibraryClasses, RegistersTheRenderingNodesAndActionBelowTheirParents)
{
    // Parents are held as SoType values taken from the classes' getClassTypeId when the table is
    // built.
    const struct {
        const char* name;
        SoType parent;
    } cases[] = {
        {"SoKvRenderAction", SoGLRenderAction::getClassTypeId()},
        {"SoKvCube", SoCube::getClassTypeId()},
        {"SoKvIndexedTriangleStripSet", SoIndexedTriangleStripSet::getClassTypeId()},
        {"SoKvLineStyle", SoNode::getClassTypeId()},
        {"SoTextAnnotation", SoShape::getClassTypeId()},
        {"SoClearGLBuffers", SoNode::getClassTypeId()},
        {"SoStopWatch", SoGroup::getClassTypeId()},
    };
    for (const auto& c : cases) {
        const SoType type = SoType::fromName(SbName(c.name));
        ASSERT_FALSE(type.isBad()) << c.name;
        EXPECT_EQ(type.getParent(), c.parent) << c.name;
    }
}

TEST(InitLibraryClasses, ImageNodesHangBelowTheirRegisteredParents)
{
    // The four modifiers name their parent "ImageModifier": the type of SoImageModifier.
    const SoType modifier = SoType::fromName(SbName("SoImageModifier"));
    ASSERT_FALSE(modifier.isBad());
    // The modifier must hang directly below SoNode, so the chain below is checked level by level.
    EXPECT_EQ(modifier.getParent(), SoNode::getClassTypeId());
    const struct {
        const char* name;
        SoType parent;
    } cases[] = {{"SoImageDitherer", modifier},
                 {"SoImageFilterer", modifier},
                 {"SoImageIncrementalTexturer", modifier},
                 {"SoImageSelector", modifier},
                 {"SoImagePaster", SoNode::getClassTypeId()},
                 {"SoImageReader", SoNode::getClassTypeId()}};
    // Four entries expect the modifier type found above and two expect SoNode, so a modifier
    // registered below SoNode would fail.
    for (const auto& c : cases) {
        const SoType type = SoType::fromName(SbName(c.name));
        ASSERT_FALSE(type.isBad()) << c.name;
        EXPECT_EQ(type.getParent(), c.parent) << c.name;
    }
}

TEST(InitLibraryClasses, ShadingAndAnimationClassesHangBelowTheirParents)
{
    // Some parents are found by name, so the table can refer to types without including their
    // class headers.
    const struct {
        const char* name;
        SoType parent;
    } cases[] = {{"SoAlphaScreenShape", SoType::fromName(SbName("IndexedShape"))},
                 {"SoCartoonShader", SoNode::getClassTypeId()},
                 {"SoGenerateIlluminatedGeometry", SoNode::getClassTypeId()},
                 {"SoAnimatedCoordinate3", SoNode::getClassTypeId()},
                 {"SoTimeManager", SoNode::getClassTypeId()},
                 {"SoPositionInterpolator", SoEngine::getClassTypeId()},
                 {"SoOrientationInterpolator", SoEngine::getClassTypeId()},
                 {"SoIlluminatedGeometryElement", SoType::fromName(SbName("SoReplacedElement"))}};
    for (const auto& c : cases) {
        const SoType type = SoType::fromName(SbName(c.name));
        ASSERT_FALSE(type.isBad()) << c.name;
        // A parent whose name lookup fails would make the comparison meaningless, so the expected
        // parent must itself resolve.
        ASSERT_FALSE(c.parent.isBad()) << c.name;
        EXPECT_EQ(type.getParent(), c.parent) << c.name;
    }
}

TEST(InitLibraryClasses, ShaderGroupHangsBelowItsParents)
{
    // Two elements share this parent, so it is resolved once and checked before the table uses it.
    const SoType replaced = SoType::fromName(SbName("SoReplacedElement"));
    ASSERT_FALSE(replaced.isBad());
    const struct {
        const char* name;
        SoType parent;
        bool creatable;
    } cases[] = {{"SoRegisterCombinersElement", replaced, true},
                 {"SoNvGLVertexProgramElement", replaced, true},
                 {"SoNvShader", SoNode::getClassTypeId(), true},
                 {"SoNvVertexProgramNode", SoSeparator::getClassTypeId(), true}};
    for (const auto& c : cases) {
        const SoType type = SoType::fromName(SbName(c.name));
        ASSERT_FALSE(type.isBad()) << c.name;
        EXPECT_EQ(type.getParent(), c.parent) << c.name;
        // bool() turns the SbBool that canCreateInstance returns into a bool, so EXPECT_EQ
        // compares like types with the table.
        EXPECT_EQ(bool(type.canCreateInstance()), c.creatable) << c.name;
    }
}

TEST(InitLibraryClasses, OutlineNodesAreSeparators)
{
    for (const char* name : {"SoOutline", "SoEdgeEmphasize"}) {
        const SoType type = SoType::fromName(SbName(name));
        ASSERT_FALSE(type.isBad()) << name;
        // The direct parent must be SoSeparator, not merely a group.
        EXPECT_EQ(type.getParent(), SoSeparator::getClassTypeId()) << name;
    }
}
