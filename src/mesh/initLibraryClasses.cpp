/*
 * Registers each library class with Coin's type system through a guard that skips any class
 * already known, so the single entry point can run more than once. The list is grouped by kind,
 * and registration happens strictly top to bottom. That order is the only guarantee this file
 * gives a class's initClass about which other classes already exist.
 */
#include "mesh/initLibraryClasses.h"

#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineBezifier.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLineCoordinateOrientation.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineEraser.h"
#include "lines/SoLineManager.h"
#include "lines/SoLineModifier.h"
#include "lines/SoLineOutput.h"
#include "lines/SoLineParameterization.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLinePerturbator.h"
#include "lines/SoLineShape.h"
#include "lines/SoLineSubdivider.h"
#include "lines/SoLinePurifier.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineTextureCoordinateGenerator.h"
#include "lines/SoLineThickener.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
#include "mesh/SoSelectWingedEdge.h"
#include "mesh/SoStoreWingedEdge.h"
#include "mesh/SoWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeOutput.h"
#include "render/SoAlphaScreenShape.h"
#include "render/SoAnimatedCoordinate3.h"
#include "render/SoCartoonShader.h"
#include "render/SoClearGLBuffers.h"
#include "render/SoEdgeEmphasize.h"
#include "render/SoGenerateIlluminatedGeometry.h"
#include "render/SoIlluminatedGeometryElement.h"
#include "render/SoImageDitherer.h"
#include "render/SoImageFilterer.h"
#include "render/SoImageIncrementalTexturer.h"
#include "render/SoImageModifier.h"
#include "render/SoImagePaster.h"
#include "render/SoImageReader.h"
#include "render/SoImageSelector.h"
#include "render/SoKvCube.h"
#include "render/SoKvIndexedTriangleStripSet.h"
#include "render/SoKvLineStyle.h"
#include "render/SoKvRenderAction.h"
#include "render/SoNvGLVertexProgramElement.h"
#include "render/SoNvShader.h"
#include "render/SoNvVertexProgramNode.h"
#include "render/SoOrientationInterpolator.h"
#include "render/SoOutline.h"
#include "render/SoPositionInterpolator.h"
#include "render/SoRegisterCombinersElement.h"
#include "render/SoStopWatch.h"
#include "render/SoTextAnnotation.h"
#include "render/SoTimeManager.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineDensifierVz.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineMergerElementVz.h"
#include "strokes/SoLineMergerVz.h"
#include "strokes/SoLineOutputPdfVz.h"
#include "strokes/SoLineOutputTgaVz.h"
#include "strokes/SoLineOutputVz.h"
#include "strokes/SoLineSettingsElementVz.h"
#include "strokes/SoLineSettingsVz.h"
#include "strokes/SoLineShapeVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineThickenerVz.h"
#include "strokes/SoLineTriangleElementVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/SoType.h>

namespace {

// Runs Class::initClass only while the class is unregistered.
template <class Class>
void registerClass()
{
    // A class gets its own type only when its initClass runs, and until then its type id is the
    // bad type. This test therefore turns a second call, or a class already set up elsewhere, into
    // a no-op.
    if (Class::getClassTypeId() == SoType::badType())
        Class::initClass();
}

} // namespace

// Returns nothing and reports nothing. A class left out of this list keeps the bad type, so SoType
// cannot resolve its name until something else calls its initClass.
void initLibraryClasses()
{
    // The order below is fixed: elements first, then the action, the mesh and rendering nodes, the
    // shader group, the stroke generators, the line nodes, the stroke line nodes, the image nodes,
    // engines and animation, and the timing and text nodes.  A class that is not part of the
    // library yet keeps its place as a comment; adding it means uncommenting its line.

    // Elements
    registerClass<SoWingedEdgeElement>();
    // Every element in this group registers before the action and before every node further down.
    registerClass<SoIlluminatedGeometryElement>();
    registerClass<SoCurvatureElementVz>();
    registerClass<SoFlowFieldElementVz>();
    registerClass<SoHeModelElementVz>();
    registerClass<SoLineThicknessElement>();
    registerClass<SoLineCoordinateIndexElement>();
    registerClass<SoOrientedCoordinateElement>();
    registerClass<SoLineTextureCoordinateElement>();
    registerClass<SoLineParameterizationElement>();
    registerClass<SoLineDensityElementVz>();
    registerClass<SoLineSettingsElementVz>();
    registerClass<SoLineMergerElementVz>();
    registerClass<SoLineTriangleElementVz>();
    registerClass<SoLineTaperElementVz>();

    // Action
    registerClass<SoKvRenderAction>();

    // Mesh and rendering nodes
    registerClass<SoEdgeEmphasize>();
    // The action is already registered at this point, so each node from here on registers after
    // every element and the action.
    registerClass<SoGenerateSilhouette>();
    registerClass<SoGenerateWingedEdge>();
    registerClass<SoModifyWingedEdge>();
    registerClass<SoWingedEdge>();
    // SoWingedEdgeOutput registers here, among the mesh nodes; once its type exists, a scene file
    // can name it and set its filename field.
    registerClass<SoWingedEdgeOutput>();
    registerClass<SoStoreWingedEdge>();
    registerClass<SoSelectWingedEdge>();
    registerClass<SoKvCube>();
    registerClass<SoKvIndexedTriangleStripSet>();
    registerClass<SoKvLineStyle>();
    registerClass<SoOutline>();
    registerClass<SoAlphaScreenShape>();
    registerClass<SoCartoonShader>();
    registerClass<SoGenerateIlluminatedGeometry>();

    // Shader group
    registerClass<SoRegisterCombinersElement>();
    // This group keeps its place after the rendering nodes, its Element-named classes included,
    // instead of joining the elements at the top.
    registerClass<SoNvGLVertexProgramElement>();
    registerClass<SoNvShader>();
    registerClass<SoNvVertexProgramNode>();

    // Stroke-illustration generators
    registerClass<SoGenerateFlowFieldVz>();
    // Each generator registers through its own guarded call, so listing one twice would do no
    // harm, while leaving one out leaves it unregistered.
    registerClass<SoGenerateHeModelVz>();
    registerClass<SoGenerateCurvatureVz>();
    registerClass<SoFlowFieldVz>();
    registerClass<SoStreamlinerVz>();

    // Line nodes
    registerClass<SoLineModifier>();
    // Line nodes come after all generators; a line class whose initClass relies on another library
    // type being registered must stay below that type's line.
    registerClass<SoLineShape>();
    registerClass<SoLineSubdivider>();
    registerClass<SoLinePerturbator>();
    registerClass<SoLineCoordinateOrientation>();
    registerClass<SoLineThickener>();
    registerClass<SoLineBezifier>();
    registerClass<SoLineTextureCoordinateGenerator>();
    registerClass<SoLinePurifier>();
    registerClass<SoLineConcatenator>();
    registerClass<SoLineHiddenLineRemover>();
    registerClass<SoLineOutput>();
    registerClass<SoLineEraser>();
    registerClass<SoLineManager>();
    registerClass<SoLineParameterization>();

    // Stroke line nodes
    registerClass<SoLineDensifierVz>();
    // By the time these stroke line nodes register, every element above and every plain line node
    // is already registered.
    registerClass<SoLineThickenerVz>();
    registerClass<SoLineOutputVz>();
    registerClass<SoLineOutputPdfVz>();
    registerClass<SoLineOutputTgaVz>();
    registerClass<SoLineSettingsVz>();
    registerClass<SoLineShapeVz>();
    registerClass<SoLineMergerVz>();

    // Image nodes
    registerClass<SoImageModifier>();
    // Image nodes register after every line and stroke class; within the group, only the listed
    // order decides which runs first.
    registerClass<SoImageDitherer>();
    registerClass<SoImageFilterer>();
    registerClass<SoImageIncrementalTexturer>();
    registerClass<SoImagePaster>();
    registerClass<SoImageReader>();
    registerClass<SoImageSelector>();

    // Engines and animation
    registerClass<SoPositionInterpolator>();
    // The interpolators and the time manager register in this group, after the image nodes and
    // before the timing and text nodes.
    registerClass<SoOrientationInterpolator>();
    registerClass<SoAnimatedCoordinate3>();
    registerClass<SoTimeManager>();

    // Timing and text nodes
    registerClass<SoTextAnnotation>();
    // These close the list, so every other library class is registered before either of them runs
    // its initClass.
    registerClass<SoClearGLBuffers>();
    registerClass<SoStopWatch>();
}
