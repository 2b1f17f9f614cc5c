#include "mesh/initLibraryClasses.h"

#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineModifier.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeOutput.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineMergerElementVz.h"
#include "strokes/SoLineMergerVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"
#include "strokes/SoStreamlinerVz.h"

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
    registerClass<SoFlowFieldElementVz>();
    registerClass<SoHeModelElementVz>();
    registerClass<SoLineThicknessElement>();
    registerClass<SoLineCoordinateIndexElement>();
    registerClass<SoOrientedCoordinateElement>();
    registerClass<SoLineTextureCoordinateElement>();
    registerClass<SoLineParameterizationElement>();
    registerClass<SoLineDensityElementVz>();
    registerClass<SoLineMergerElementVz>();
    registerClass<SoLineTriangleElementVz>();
    registerClass<SoLineTaperElementVz>();

    // Action

    // Nodes
    registerClass<SoGenerateSilhouette>();
    registerClass<SoGenerateWingedEdge>();
    registerClass<SoWingedEdgeOutput>();

    // Shader group

    // Stroke-illustration generators
    registerClass<SoGenerateFlowFieldVz>();
    registerClass<SoGenerateHeModelVz>();
    registerClass<SoGenerateCurvatureVz>();
    registerClass<SoFlowFieldVz>();
    registerClass<SoStreamlinerVz>();

    // Line nodes
    registerClass<SoLineModifier>();

    // Stroke line nodes
    registerClass<SoLineMergerVz>();

    // Image nodes

    // Engines and animation

    // Timing and text nodes
}
