// The application's scene graph as built by the window: every node, its name and every field
// that was set, and the nodes that appear twice.
#include "StrakelApplication.h"
#include "StrakelDriver.h"

#include "CaptureStdout.h"

#include <Inventor/SbString.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One line per node in traversal order, indented by depth: the type, the name in quotes and each
// field that is not at its default; a node seen before is only referred to by its line number.
void dump(SoNode* node, int depth, std::vector<std::string>& lines, std::map<SoNode*, int>& seen)
{
    std::string line(2 * depth, ' ');
    line += node->getTypeId().getName().getString();
    if (node->getName().getLength() > 0)
        line += std::string(" \"") + node->getName().getString() + "\"";
    const auto known = seen.find(node);
    if (known != seen.end()) {
        lines.push_back(line + " (line " + std::to_string(known->second) + ")");
        return;
    }
    seen[node] = int(lines.size());
    SoFieldList fields;
    node->getFields(fields);
    for (int i = 0; i < fields.getLength(); ++i) {
        if (fields[i]->isDefault())
            continue;
        SbName fieldName;
        node->getFieldName(fields[i], fieldName);
        SbString value;
        fields[i]->get(value);
        line += std::string(" ") + fieldName.getString() + " " + value.getString();
    }
    lines.push_back(line);
    if (node->isOfType(SoGroup::getClassTypeId())) {
        SoGroup* group = static_cast<SoGroup*>(node);
        for (int i = 0; i < group->getNumChildren(); ++i)
            dump(group->getChild(i), depth + 1, lines, seen);
    }
}

} // namespace

TEST(StrakelSceneRender, BuildsTheNodeListWithItsFieldsAndSharedNodes)
{
    CaptureStdout console;
    runStrakel({}, [&console](StrakelApplication* window) {
        // The console of the start-up (test failures are printed to it too).
        const std::string out = console.stop();
        EXPECT_EQ(out.find("Creating the scene ...\n"), 0u) << out;

        std::vector<std::string> lines;
        std::map<SoNode*, int> seen;
        dump(window->getSceneRoot(), 0, lines, seen);
        // The start values are set too; the purifiers write their methods' thresholds into
        // their fields on the first frames.
        const std::vector<std::string> expected = {
            "Separator",
            "  Callback",
            "  TransformSeparator \"ModelNode\"",
            "    DrawStyle style INVISIBLE",
            "    SoGenerateWingedEdge \"GeometryParentNode\" doBuildWingedEdge TRUE visualizationMode 4",
            "      Cone \"GeometryNode\"",
            "    DrawStyle style FILLED",
            "    SoModifyWingedEdge connectObjects FALSE polygonationMode FALSE sharpAngle 115 "
            "smoothingSpeed 1 useSharpAngles FALSE",
            "    SoGenerateHeModelVz",
            "    SoGenerateCurvatureVz",
            "    SoGenerateFlowFieldVz",
            "    SoWingedEdgeOutput",
            "    SoWingedEdge",
            "    SoFlowFieldVz sendLines TRUE",
            "    BaseColor rgb 0 0 0",
            "    Separator",
            "      SoGenerateSilhouette doComputation TRUE displaySilhouette TRUE "
            "sharpEdgesAngle 30 antialiasing TRUE fillLineCracks TRUE",
            "      SoLineConcatenator",
            "      SoLineHiddenLineRemover active TRUE",
            "      SoLinePurifier threshold 90 purifyMethod ELIMINATE_ZIG_ZAGS active TRUE",
            "      SoLinePurifier threshold 5 purifyMethod ELIMINATE_SHORT_SEGMENTS active TRUE",
            "      SoLinePurifier threshold 45 purifyMethod ELIMINATE_SHARP_ANGLES active TRUE",
            "      SoLineThickener amplitude 1 thickenMethod CONSTANT",
            "      SoLineMergerVz method LM_STORE",
            "      SoStreamlinerVz doComputation FALSE seperationDist 0.0099999998 probeDist 0.012 "
            "sharpEdge 115 maxBend -60 minLength 0.02 maxLength -0.2 stepSize 0.025",
            "      SoLineConcatenator (line 17)",
            "      SoLineHiddenLineRemover (line 18)",
            "      SoLineThickenerVz method PARSER "
            "parserExpression \"( light - rim )*iso*(taper*.5 + .5 )\"",
            "      SoLineDensifierVz method PARSER parserExpression \"1\"",
            "      SoLineMergerVz method LM_MERGE",
            "      SoLineMergerVz method LM_RESTORE",
            "      SoLineSettingsVz rebalance TRUE lineWidth 2 maxWidth 32 minDistance 2 "
            "maxDistance 100",
            "      SoLineOutput",
            "      SoLineOutputTgaVz",
            "      SoLineOutputPdfVz",
            "      SoLineShapeVz glLines TRUE",
        };
        EXPECT_EQ(lines, expected);
    });
}
