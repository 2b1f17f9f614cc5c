// The window's one fixed scene graph, and the model in it: opening a file, loading it in place of
// the current model, the scene reset and the count labels.
#include "StrakelApplication.h"

#include "ModelFileName.h"
#include "ShapeIndexCheck.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/SoLineOutput.h"
#include "lines/SoLinePurifier.h"
#include "lines/SoLineThickener.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
#include "mesh/SoWingedEdge.h"
#include "mesh/SoWingedEdgeOutput.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoLineDensifierVz.h"
#include "strokes/SoLineMergerVz.h"
#include "strokes/SoLineOutputPdfVz.h"
#include "strokes/SoLineOutputTgaVz.h"
#include "strokes/SoLineSettingsVz.h"
#include "strokes/SoLineShapeVz.h"
#include "strokes/SoLineThickenerVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransformSeparator.h>
#include <Inventor/nodes/SoTransformation.h>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every transformation below node, hidden children included, each once.
std::vector<SoNode*> transformationsBelow(SoNode* node)
{
    SoSearchAction search;
    search.setType(SoTransformation::getClassTypeId(), TRUE);
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(node);
    std::vector<SoNode*> found;
    const SoPathList& paths = search.getPaths();
    for (int i = 0; i < paths.getLength(); ++i) {
        SoNode* tail = paths[i]->getTail();
        if (std::find(found.begin(), found.end(), tail) == found.end())
            found.push_back(tail);
    }
    return found;
}

// The first node below scene with the name, hidden children included.
SoNode* firstNamed(SoNode* scene, const char* name)
{
    SoSearchAction search;
    search.setName(name);
    search.setInterest(SoSearchAction::FIRST);
    search.setSearchingAll(TRUE);
    search.apply(scene);
    SoPath* path = search.getPath();
    return path ? path->getTail() : nullptr;
}

} // namespace

void StrakelApplication::buildScene()
{
    std::printf("Creating the scene ...\n");
    std::fflush(stdout);

    root = new SoSeparator;
    root->ref();

    SoCallback* frameCounter = new SoCallback;
    frameCounter->setCallback(fpsCallback, this);
    root->addChild(frameCounter);

    // The model and everything derived from it.
    SoTransformSeparator* model = new SoTransformSeparator;
    model->setName("ModelNode");
    root->addChild(model);

    SoDrawStyle* invisible = new SoDrawStyle;
    invisible->style = SoDrawStyle::INVISIBLE;
    model->addChild(invisible);

    wingedEdgeGenerator = new SoGenerateWingedEdge;
    wingedEdgeGenerator->setName("GeometryParentNode");
    SoCone* placeholder = new SoCone; // replaced by the loaded model
    placeholder->setName("GeometryNode");
    wingedEdgeGenerator->addChild(placeholder);
    model->addChild(wingedEdgeGenerator);

    SoDrawStyle* filled = new SoDrawStyle;
    filled->style = SoDrawStyle::FILLED;
    model->addChild(filled);

    meshModifier = new SoModifyWingedEdge;
    model->addChild(meshModifier);

    heModelGenerator = new SoGenerateHeModelVz;
    model->addChild(heModelGenerator);
    curvatureGenerator = new SoGenerateCurvatureVz;
    model->addChild(curvatureGenerator);
    flowFieldGenerator = new SoGenerateFlowFieldVz;
    model->addChild(flowFieldGenerator);
    meshOutput = new SoWingedEdgeOutput;
    model->addChild(meshOutput);
    wingedEdgeShape = new SoWingedEdge;
    model->addChild(wingedEdgeShape);
    flowFieldDisplay = new SoFlowFieldVz;
    model->addChild(flowFieldDisplay);
    baseColor = new SoBaseColor;
    model->addChild(baseColor);

    // The line pipeline: silhouettes, cleaned and thickened, stored aside while the streamliner
    // makes its strokes, then merged with them and drawn.
    SoSeparator* lines = new SoSeparator;
    model->addChild(lines);

    silhouette = new SoGenerateSilhouette;
    lines->addChild(silhouette);
    SoLineConcatenator* concatenator = new SoLineConcatenator;
    lines->addChild(concatenator);
    hiddenLineRemover = new SoLineHiddenLineRemover;
    lines->addChild(hiddenLineRemover);
    zigZagPurifier = new SoLinePurifier;
    zigZagPurifier->purifyMethod = SoLinePurifier::ELIMINATE_ZIG_ZAGS;
    lines->addChild(zigZagPurifier);
    shortSegmentPurifier = new SoLinePurifier;
    shortSegmentPurifier->purifyMethod = SoLinePurifier::ELIMINATE_SHORT_SEGMENTS;
    lines->addChild(shortSegmentPurifier);
    sharpAnglePurifier = new SoLinePurifier;
    sharpAnglePurifier->purifyMethod = SoLinePurifier::ELIMINATE_SHARP_ANGLES;
    lines->addChild(sharpAnglePurifier);
    thickener = new SoLineThickener;
    thickener->amplitude = 1.0f;
    thickener->thickenMethod = SoLineThickener::CONSTANT;
    lines->addChild(thickener);
    SoLineMergerVz* store = new SoLineMergerVz;
    store->method = SoLineMergerVz::LM_STORE;
    lines->addChild(store);

    streamliner = new SoStreamlinerVz;
    lines->addChild(streamliner);
    // The strokes go through the same concatenator and hidden-line remover.
    lines->addChild(concatenator);
    lines->addChild(hiddenLineRemover);
    expressionThickener = new SoLineThickenerVz;
    expressionThickener->method = SoLineValueNodeVz::PARSER;
    lines->addChild(expressionThickener);
    densifier = new SoLineDensifierVz;
    densifier->method = SoLineValueNodeVz::PARSER;
    lines->addChild(densifier);
    SoLineMergerVz* merge = new SoLineMergerVz;
    merge->method = SoLineMergerVz::LM_MERGE;
    lines->addChild(merge);
    SoLineMergerVz* restore = new SoLineMergerVz;
    restore->method = SoLineMergerVz::LM_RESTORE;
    lines->addChild(restore);

    lineSettings = new SoLineSettingsVz;
    lines->addChild(lineSettings);
    lineOutput = new SoLineOutput;
    lines->addChild(lineOutput);
    tgaSnapshot = new SoLineOutputTgaVz;
    lines->addChild(tgaSnapshot);
    pdfSnapshot = new SoLineOutputPdfVz;
    lines->addChild(pdfSnapshot);
    strokeShape = new SoLineShapeVz;
    lines->addChild(strokeShape);
}

void StrakelApplication::openFile()
{
    // A dialog object of our own, so it carries a name (the static helpers make anonymous ones).
    QFileDialog dialog(this, "Choose an Inventor file to open ...", QString(),
                       "Open Inventor (*.iv)");
    dialog.setObjectName("open inventor file dialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    openModelFile(chosen.first());
}

void StrakelApplication::openModelFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // While loading, the viewer shows an empty scene of its own.
    SoSeparator* empty = new SoSeparator;
    empty->ref();
    viewer->setSceneGraph(empty);
    const bool loaded = loadModel(QFile::encodeName(fileName).constData());
    viewer->setSceneGraph(root);
    empty->unref();
    if (loaded) {
        showFileName(fileName);
        // A failed load keeps the half-edge model, and with it the flow field and its edits.
        heModelGenerator->built = false;
    }
    viewer->render();
    updateModelInfo();
    // The new file name and counts take their room in the status row now, not when the event
    // loop next runs, and the row is drawn where it now stands.
    layOutNow();
}

bool StrakelApplication::loadModel(const char* fileName)
{
    // Save the working directory; when that fails the directory is never changed.
    char saved[1024];
    const bool haveSaved = getcwd(saved, sizeof(saved)) != nullptr;
    if (!haveSaved)
        std::perror("_getcwd error");

    const std::string name = fileName ? fileName : "";
    if (name.empty()) {
        resetScene();
        return false;
    }

    SoNode* parentNode = firstNamed(root, "GeometryParentNode");
    SoNode* geometryNode = firstNamed(root, "GeometryNode");
    std::printf("Reading file %s ... \n", name.c_str());
    std::fflush(stdout);

    const ModelFileName parts = ModelFileName::split(name);
    const std::string& folder = parts.folder;

    // Open the file part from its folder; a folder that cannot be entered (or a working directory
    // that could not be saved) leaves the directory alone and opens the file by its full name.
    bool entered = false;
    if (!folder.empty() && haveSaved) {
        entered = chdir(folder.c_str()) == 0;
        if (!entered)
            std::printf("could not change to directory %s\n", folder.c_str());
    }
    const std::string openName = entered ? parts.file : name;

    SoInput input;
    // A folder opens as a file but reads as nothing: it is refused as unreadable.
    struct stat status;
    const bool exists = !openName.empty() && ::stat(openName.c_str(), &status) == 0;
    const bool missing = !exists && (errno == ENOENT || errno == ENOTDIR || openName.empty());
    const bool folderNamed = exists && S_ISDIR(status.st_mode);
    const bool opened = exists && !folderNamed && input.openFile(openName.c_str(), TRUE);
    if (entered && chdir(saved) != 0)
        std::perror("chdir");
    const QString shownName = QFile::decodeName(name.c_str());
    if (!opened) {
        std::printf("Cannot load %s ...\n", name.c_str());
        std::fflush(stdout);
        showLoadError(missing ? QString("The file was not found: %1").arg(shownName)
                              : QString("The file cannot be read: %1").arg(shownName));
        return false;
    }
    if (!input.isValidFile()) {
        showLoadError(QString("Not an Inventor file: %1").arg(shownName));
        return false;
    }

    // Read the whole model; a file that Coin cannot read, one without a shape that gives faces,
    // or one whose shapes reach past their points, leaves the current model in place.
    SoSeparator* model = SoDB::readAll(&input);
    input.closeFile();
    if (!model) {
        showLoadError(QString("Not a valid Inventor file: %1").arg(shownName));
        return false;
    }
    model->ref();
    const ShapeIndexReport shapes = checkShapeIndices(model);
    if (!shapes.firstBadIndex.empty() || shapes.faceShapes == 0) {
        model->unref();
        showLoadError(!shapes.firstBadIndex.empty()
                          ? QString("Index out of range in %1: %2")
                                .arg(shownName, QString::fromStdString(shapes.firstBadIndex))
                          : QString("No geometry in %1").arg(shownName));
        return false;
    }

    SoGroup* parent = (parentNode && parentNode->isOfType(SoGroup::getClassTypeId()))
                          ? static_cast<SoGroup*>(parentNode)
                          : nullptr;
    const int position = parent && geometryNode ? parent->findChild(geometryNode) : -1;
    if (position < 0) {
        model->unref();
        showLoadError("The scene has no place for a model.");
        return false;
    }
    parent->replaceChild(position, model);
    model->setName("GeometryNode");
    rememberLoadedTransformations(model);
    model->unref();

    changeBuildWEOnOffMode();
    std::printf("Model loaded!\n");
    std::fflush(stdout);
    resetScene();
    return true;
}

void StrakelApplication::showLoadError(const QString& reason)
{
    QMessageBox::information(this, "Error", "Wrong filename! Try again ...\n" + reason);
}

void StrakelApplication::rememberLoadedTransformations(SoNode* model)
{
    loadedTransformations.truncate(0);
    transformationsAsLoaded.clear();
    for (SoNode* node : transformationsBelow(model)) {
        loadedTransformations.append(node);
        std::vector<std::unique_ptr<SoField>> values;
        SoFieldList fields;
        node->getFields(fields);
        for (int i = 0; i < fields.getLength(); ++i) {
            std::unique_ptr<SoField> copy(
                static_cast<SoField*>(fields[i]->getTypeId().createInstance()));
            copy->copyFrom(*fields[i]);
            values.push_back(std::move(copy));
        }
        transformationsAsLoaded.push_back(std::move(values));
    }
}

void StrakelApplication::resetScene()
{
    // Every transformation goes back to its values as loaded (the model's own placement); one the
    // model did not bring gets its defaults.
    for (SoNode* node : transformationsBelow(root)) {
        const int known = loadedTransformations.find(node);
        if (known < 0) {
            node->setToDefaults();
            continue;
        }
        SoFieldList fields;
        node->getFields(fields);
        const std::vector<std::unique_ptr<SoField>>& values = transformationsAsLoaded[known];
        for (int i = 0; i < fields.getLength() && i < int(values.size()); ++i)
            fields[i]->copyFrom(*values[i]);
    }
    viewer->viewAll();
    viewer->render();
    updateModelInfo();
}

void StrakelApplication::changeBuildWEOnOffMode()
{
    wingedEdgeGenerator->doBuildWingedEdge = buildWingedEdge ? TRUE : FALSE;
    wingedEdgeGenerator->requestRebuild();
    resetScene();
}

void StrakelApplication::updateModelInfo()
{
    if (!wingedEdgeGenerator)
        return;
    builtFaceLabel->setText(QString::number(wingedEdgeGenerator->getNumOriginalFaces()));
    if (meshModifier) {
        // The counts of the mesh as modified, which is the one drawn.
        const QString faces = QString::number(meshModifier->getNumFaces());
        faceLabel->setText(faces);
        objectLabel->setText(QString::number(meshModifier->getNumObjects()));
        modelFaceLabel->setText(faces);
        edgeLabel->setText(QString::number(meshModifier->getNumEdges()));
        vertexLabel->setText(QString::number(meshModifier->getNumVertices()));
    }
    // The counts take their room in the status row from the file name.
    fitFileName();
}
