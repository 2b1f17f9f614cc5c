#include "mesh/initLibraryClasses.h"

#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineModifier.h"
#include "lines/SoLineOutput.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineShape.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeOutput.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/SoType.h>

namespace {

// Runs Class::initClass only while the class is unregistered.
template <class Class>
void registerClass()
{
    if (Class::getClassTypeId() == SoType::badType())
        Class::initClass();
}

} // namespace

void initLibraryClasses()
{
    // The order below is fixed: elements first, then the action, the mesh and rendering nodes, the
    // shader group, the stroke generators, the line nodes, the stroke line nodes, the image nodes,
    // engines and animation, and the timing and text nodes.  New classes add their line in place.

    // Elements
    registerClass<SoWingedEdgeElement>();
    registerClass<SoCurvatureElementVz>();
    registerClass<SoHeModelElementVz>();
    registerClass<SoLineThicknessElement>();
    registerClass<SoLineCoordinateIndexElement>();
    registerClass<SoOrientedCoordinateElement>();
    registerClass<SoLineTextureCoordinateElement>();
    registerClass<SoLineParameterizationElement>();
    registerClass<SoLineTaperElementVz>();
    registerClass<SoLineTriangleElementVz>();
    registerClass<SoLineDensityElementVz>();

    // Action

    // Nodes
    registerClass<SoGenerateSilhouette>();
    registerClass<SoGenerateWingedEdge>();
    registerClass<SoWingedEdgeOutput>();

    // Shader group

    // Stroke-illustration generators
    registerClass<SoGenerateHeModelVz>();
    registerClass<SoGenerateCurvatureVz>();

    // Line nodes
    registerClass<SoLineModifier>();
    registerClass<SoLineShape>();
    registerClass<SoLineOutput>();

    // Stroke line nodes

    // Image nodes

    // Engines and animation

    // Timing and text nodes
}
