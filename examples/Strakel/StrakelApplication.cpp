#include "StrakelApplication.h"

#include "ModelFileName.h"
#include "ShapeIndexCheck.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/LineModes.h"
#include "lines/SoLineOutput.h"
#include "lines/SoLinePurifier.h"
#include "lines/SoLineThickener.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdge.h"
#include "mesh/SoWingedEdgeOutput.h"
#include "mesh/initLibraryClasses.h"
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

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransformSeparator.h>
#include <Inventor/nodes/SoTransformation.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/lists/SoFieldList.h>

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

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

StrakelApplication::StrakelApplication() : QMainWindow(nullptr, Qt::Window)
{
    setObjectName("mainWindow");
    blackBackground = true;
    buildWingedEdge = true;

    SoQt::init(this);
    initLibraryClasses();

    // Central box: the viewer's container above the status row.
    QWidget* central = new QWidget(this);
    QVBoxLayout* box = new QVBoxLayout(central);
    box->setSpacing(5);
    viewerContainer = new QWidget(central);
    box->addWidget(viewerContainer, 1);
    buildStatusRow(central);
    setCentralWidget(central);

    buildScene();
    buildViewer();
    // Menus and settings windows, in this order: the check items' slots render frames with the
    // values set so far.
    buildFileMenu();
    buildModelInfoWindow();
    buildModelSettingsMenu();
    buildSubdivisionWindow();
    buildCurvatureWindow();
    buildModelOptionsMenu();
    buildVisualizationWindow();
    buildLineSettingsWindow();
    buildStreamlinerWindow();
    buildFlowFieldWindow();
    buildAppearanceMenu();
    buildVisibilityMenu();
    buildArtifactsMenu();
    buildViewOptionsMenu();
    buildHelpMenu();
    // Until the settings windows push their starting values, the same values are set directly.
    applyStartValues();
}

StrakelApplication::~StrakelApplication()
{
    delete viewer;
    loadedTransformations.truncate(0);
    transformationsAsLoaded.clear();
    if (root)
        root->unref();
}

void StrakelApplication::buildStatusRow(QWidget* central)
{
    QWidget* row = new QWidget(central);
    QHBoxLayout* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new QLabel("File:", row));
    fileNameLabel = new QLabel("(none)", row);
    h->addWidget(fileNameLabel);
    h->addWidget(new QLabel("Original Faces:", row));
    builtFaceLabel = new QLabel("0", row);
    h->addWidget(builtFaceLabel);
    h->addWidget(new QLabel("Faces:", row));
    faceLabel = new QLabel("0", row);
    h->addWidget(faceLabel);
    h->addWidget(new QLabel("Fps:", row));
    fpsLabel = new QLabel("0", row);
    fpsLabel->setObjectName("fpsLabel");
    h->addWidget(fpsLabel);
    progressBar = new QProgressBar(row);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    h->addWidget(progressBar);
    h->addWidget(new QLabel("", row), 1);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(row);
}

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

    // The mesh modifier (SoModifyWingedEdge) goes here.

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

void StrakelApplication::buildViewer()
{
    viewer = new SoQtExaminerViewer(viewerContainer, nullptr, TRUE, SoQtFullViewer::BUILD_ALL,
                                    SoQtViewer::BROWSER);
    viewer->setCameraType(SoOrthographicCamera::getClassTypeId());
    viewer->setDecoration(FALSE);
    viewer->setSceneGraph(root);
    viewer->show();
}

QMenu* StrakelApplication::checkMenu()
{
    QMenu* menu = new QMenu(this);
    menu->setTearOffEnabled(true);
    return menu;
}

void StrakelApplication::addCheckItem(QMenu* menu, std::map<int, QAction*>& items, int id,
                                      const char* text, const QKeySequence& shortcut,
                                      void (StrakelApplication::*slot)(int))
{
    QAction* item = menu->addAction(text);
    item->setCheckable(true);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    items[id] = item;
    // triggered, not toggled: setting the check mark from the slot must not call it again.
    connect(item, &QAction::triggered, this, [this, slot, id] { (this->*slot)(id); });
}

void StrakelApplication::activateCheckItems(const std::map<int, QAction*>& items)
{
    for (const auto& entry : items)
        entry.second->trigger();
}

void StrakelApplication::setItemCheck(const std::map<int, QAction*>& items, int id, bool checked)
{
    const auto found = items.find(id);
    if (found != items.end())
        found->second->setChecked(checked);
}

namespace {

// A menu item that runs the action, with an optional shortcut that works in every window.
QAction* addItem(QMenu* menu, const char* text, const QKeySequence& shortcut,
                 const std::function<void()>& action)
{
    QAction* item = menu->addAction(text);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    QObject::connect(item, &QAction::triggered, menu, action);
    return item;
}

// Shows a settings window above the others.
std::function<void()> showing(QMainWindow* window)
{
    return [window] {
        window->show();
        window->raise();
    };
}

const QKeySequence none;

} // namespace

void StrakelApplication::buildFileMenu()
{
    fileMenu = new QMenu("&File", this);
    addItem(fileMenu, "&Open File", QKeySequence(Qt::CTRL + Qt::Key_O), [this] { openFile(); });
    addItem(fileMenu, "Write &VRML File ...", none, [this] { writeWingedEdgeToVRMLFile(); });
    addItem(fileMenu, "Write &IV File ...", none, [this] { writeWingedEdgeToIVFile(); });
    fileMenu->addSeparator();
    addItem(fileMenu, "Write PDF File ...", none, [this] { writeLinesToPDFFile(); });
    addItem(fileMenu, "Write TXT File ...", none, [this] { writeLinesToASCIIFile(); });
    fileMenu->addSeparator();
    addItem(fileMenu, "Vz PDF &Snapshot ...", QKeySequence(Qt::CTRL + Qt::Key_S),
            [this] { writeLinesToPdfFileVz(); });
    // The TGA snapshot stays disabled.
    addItem(fileMenu, "Vz &TGA Snapshot ...", none, [this] { writeLinesToTgaFileVz(); })
        ->setEnabled(false);
    fileMenu->addSeparator();
    addItem(fileMenu, "&Quit", QKeySequence(Qt::CTRL + Qt::Key_Q), [this] { close(); });
    menuBar()->addMenu(fileMenu);
}

void StrakelApplication::buildModelSettingsMenu()
{
    modelSettingsMenu = checkMenu();
    modelSettingsMenu->setTitle("&Model Settings");
    addCheckItem(modelSettingsMenu, modelSettingsItems, 0, "Generate &Winged Edge",
                 QKeySequence(Qt::CTRL + Qt::Key_W), &StrakelApplication::generateWingedEdge);
    addCheckItem(modelSettingsMenu, modelSettingsItems, 1, "&Connect Objects",
                 QKeySequence(Qt::CTRL + Qt::Key_C), &StrakelApplication::connectObjects);
    activateCheckItems(modelSettingsItems);
}

void StrakelApplication::buildModelOptionsMenu()
{
    modelOptionsMenu = new QMenu("&Model Options", this);
    addItem(modelOptionsMenu, "&Model Information ...", none, showing(modelInfoWindow));
    modelOptionsMenu->addMenu(modelSettingsMenu);
    addItem(modelOptionsMenu, "Sub&division ...", QKeySequence(Qt::CTRL + Qt::Key_1),
            showing(subdivisionWindow));
    addItem(modelOptionsMenu, "&Curvature Modes ...", none, showing(curvatureWindow));
    addItem(modelOptionsMenu, "&Reset Scene", none, [this] { resetScene(); });
    menuBar()->addMenu(modelOptionsMenu);
}

void StrakelApplication::buildAppearanceMenu()
{
    appearanceMenu = checkMenu();
    appearanceMenu->setTitle("&Appearance");
    addCheckItem(appearanceMenu, appearanceItems, 0, "&Background black/white", none,
                 &StrakelApplication::changeBackgroundMode);
    addCheckItem(appearanceMenu, appearanceItems, 1, "&Render Objects (Light)", none,
                 &StrakelApplication::changeObjectsVisibilityMode);
    addCheckItem(appearanceMenu, appearanceItems, 2, "Line &Antialiasing", none,
                 &StrakelApplication::changeAntialiasingMode);
    addCheckItem(appearanceMenu, appearanceItems, 3, "&Fill Line Cracks", none,
                 &StrakelApplication::changeLineCrackMode);
    addCheckItem(appearanceMenu, appearanceItems, 4, "&Hide Backfaces", none,
                 &StrakelApplication::changeBackfacesMode);
    activateCheckItems(appearanceItems);
}

void StrakelApplication::buildVisibilityMenu()
{
    visibilityMenu = checkMenu();
    visibilityMenu->setTitle("&Visibility");
    addCheckItem(visibilityMenu, visibilityItems, 0, "Hidden Line Remover", none,
                 &StrakelApplication::changeSilhouetteVisibilityMode);
    addCheckItem(visibilityMenu, visibilityItems, 1, "&Camera Static", none,
                 &StrakelApplication::changeCameraStaticMode);
    activateCheckItems(visibilityItems);
}

void StrakelApplication::buildArtifactsMenu()
{
    artifactsMenu = checkMenu();
    artifactsMenu->setTitle("&Artifacts");
    addCheckItem(artifactsMenu, artifactsItems, 0, "Mesh &Zig-Zag Repair", none,
                 &StrakelApplication::changeMeshZigZagMode);
    addCheckItem(artifactsMenu, artifactsItems, 1, "&Triangle Chunk Repair", none,
                 &StrakelApplication::changeTriagleChunkMode);
    addCheckItem(artifactsMenu, artifactsItems, 2, "&Line Zig-Zag Repair", none,
                 &StrakelApplication::changeLineZigZagMode);
    addCheckItem(artifactsMenu, artifactsItems, 3, "&Short Edges Repair", none,
                 &StrakelApplication::changeShortEdgesMode);
    addCheckItem(artifactsMenu, artifactsItems, 4, "Sharp &Angles Repair", none,
                 &StrakelApplication::changeSharpAnglesMode);
    activateCheckItems(artifactsItems);
}

void StrakelApplication::buildViewOptionsMenu()
{
    viewOptionsMenu = new QMenu("View &Options", this);
    addItem(viewOptionsMenu, "&Property Visualization ...", none, showing(visualizationWindow));
    addItem(viewOptionsMenu, "Line Settings ...", QKeySequence(Qt::CTRL + Qt::Key_2),
            showing(lineSettingsWindow));
    addItem(viewOptionsMenu, "Flow-Field ...", QKeySequence(Qt::CTRL + Qt::Key_3),
            showing(flowFieldWindow));
    addItem(viewOptionsMenu, "Streamliner ...", QKeySequence(Qt::CTRL + Qt::Key_4),
            showing(streamlinerWindow));
    viewOptionsMenu->addMenu(appearanceMenu);
    viewOptionsMenu->addMenu(visibilityMenu);
    viewOptionsMenu->addMenu(artifactsMenu);
    menuBar()->addMenu(viewOptionsMenu);
}

void StrakelApplication::buildHelpMenu()
{
    helpMenu = new QMenu("&Help", this);
    addItem(helpMenu, "&About", none, [this] { about(); });
    menuBar()->addMenu(helpMenu);
}

QMainWindow* StrakelApplication::settingsWindow(const char* caption)
{
    QMainWindow* window = new QMainWindow(this, Qt::Window);
    window->setWindowTitle(caption);
    return window;
}

void StrakelApplication::buildModelInfoWindow()
{
    modelInfoWindow = settingsWindow("Model Information");
}

void StrakelApplication::buildSubdivisionWindow()
{
    subdivisionWindow = settingsWindow("Subdivision Settings");
}

void StrakelApplication::buildCurvatureWindow()
{
    curvatureWindow = settingsWindow("Curvature Mode Settings");
}

void StrakelApplication::buildVisualizationWindow()
{
    visualizationWindow = settingsWindow("Visualization Mode Settings");
}

void StrakelApplication::buildLineSettingsWindow()
{
    lineSettingsWindow = settingsWindow("Line Settings");
}

void StrakelApplication::buildStreamlinerWindow()
{
    streamlinerWindow = settingsWindow("Streamliner");
}

void StrakelApplication::buildFlowFieldWindow()
{
    flowFieldWindow = settingsWindow("FlowField");
}

void StrakelApplication::applyStartValues()
{
    // The values the settings windows leave in the scene after construction, except that the
    // streamliner stays on so a loaded model shows its strokes.
    wingedEdgeGenerator->setVisualizationMode(4);

    silhouette->doComputation = TRUE;
    silhouette->sharpEdgesAngle = 30.0f;
    thickener->amplitude = 1.0f;

    streamliner->seperationDist = 0.01f;
    streamliner->probeDist = 0.012f;
    streamliner->sharpEdge = 115.0f;
    streamliner->maxBend = -60.0f;
    streamliner->minLength = 0.02f;
    streamliner->maxLength = -0.2f;
    streamliner->stepSize = 0.025f;
    expressionThickener->parserExpression = "( light - rim )*iso*(taper*.5 + .5 )";
    densifier->parserExpression = "1";
    flowFieldDisplay->sendLines = TRUE;
    lineSettings->rebalance = TRUE;
    lineSettings->lineWidth = 2.0f;
    lineSettings->maxWidth = 32.0f;
    lineSettings->minDistance = 2.0f;
    lineSettings->maxDistance = 100.0f;
    strokeShape->glLines = TRUE;
    wingedEdgeGenerator->invalidateDisplayLists();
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
        fileNameLabel->setText(fileName);
        // A failed load keeps the half-edge model, and with it the flow field and its edits.
        heModelGenerator->built = false;
    }
    viewer->render();
    updateModelInfo();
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
    const bool opened = !openName.empty() && input.openFile(openName.c_str(), TRUE);
    if (entered && chdir(saved) != 0)
        std::perror("chdir");
    if (!opened) {
        std::printf("Cannot load %s ...\n", name.c_str());
        std::fflush(stdout);
        showLoadError();
        return false;
    }
    if (!input.isValidFile()) {
        showLoadError();
        return false;
    }

    // Read the whole model; a file that Coin cannot read, or whose shapes reach past their
    // points, leaves the current model in place.
    SoSeparator* model = SoDB::readAll(&input);
    input.closeFile();
    if (!model) {
        showLoadError();
        return false;
    }
    model->ref();
    if (!shapeIndicesInRange(model)) {
        model->unref();
        showLoadError();
        return false;
    }

    SoGroup* parent = (parentNode && parentNode->isOfType(SoGroup::getClassTypeId()))
                          ? static_cast<SoGroup*>(parentNode)
                          : nullptr;
    const int position = parent && geometryNode ? parent->findChild(geometryNode) : -1;
    if (position < 0) {
        model->unref();
        showLoadError();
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

void StrakelApplication::showLoadError()
{
    QMessageBox::information(this, "Error", "Wrong filename! Try again ...");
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
    const QString builtFaces = QString::number(wingedEdgeGenerator->getNumOriginalFaces());
    builtFaceLabel->setText(builtFaces);
    // The face label and the Model Information counts come from the mesh modifier.  Until the
    // scene has one, the mesh is drawn as built, so its faces are the original ones.
    faceLabel->setText(builtFaces);
}

void StrakelApplication::showProgress(void* userData, int value, int phase)
{
    StrakelApplication* window = static_cast<StrakelApplication*>(userData);
    switch (phase) {
    case 0:
        // A computation with nothing to do reports a total of 0, which would turn the bar into a
        // busy indicator that runs until the next computation: it gets one step instead.
        window->progressBar->setMaximum(std::max(value, 1));
        window->progressBar->setValue(0);
        break;
    case 1:
        window->progressBar->setValue(value);
        break;
    case 2:
        window->progressBar->reset();
        break;
    default:
        break;
    }
}

void StrakelApplication::fpsCallback(void* userData, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    // Counting frames is a side effect: keep render caches from skipping this node.
    SoCacheElement::invalidate(action->getState());
    StrakelApplication* window = static_cast<StrakelApplication*>(userData);
    double rate = 0.0;
    if (window->frameRate.frame(rate))
        window->fpsLabel->setText(QString::number(rate, 'f', 1));
}

void StrakelApplication::about()
{
    QMessageBox::about(
        this, "Strakel Application v0.01",
        "This application demonstrates the generation of\n"
        "strokes and dotted lines following flow fields\n"
        "on the surface of polygonal meshes.\n"
        "Also the extraction and optimization of\n"
        "flow fields is demonstrated.\n"
        "\n"
        "Provides vector graphic export to\n"
        "PDF and anti-aliased TGA.\n"
        "\n"
        "Built on the Lumetra library of line illustration nodes\n"
        "(with its own PDF writer), using Coin (Open Inventor),\n"
        "Qt, SoQt, L-BFGS-B, LibArt, Eigen and zlib.\n");
}

void StrakelApplication::generateWingedEdge(int id)
{
    const bool b = nextWingedEdge;
    setItemCheck(modelSettingsItems, id, b);
    buildWingedEdge = b;
    changeBuildWEOnOffMode();
    viewer->render();
    nextWingedEdge = !b;
}

void StrakelApplication::connectObjects(int id)
{
    const bool b = nextConnectObjects;
    setItemCheck(modelSettingsItems, id, b);
    // The mesh modifier's field (the scene has no modifier yet: nothing to set).
    if (meshModifier)
        if (SoSFBool* field = dynamic_cast<SoSFBool*>(meshModifier->getField("connectObjects")))
            field->setValue(b);
    meshTail();
    nextConnectObjects = !b;
}

void StrakelApplication::meshTail()
{
    // The mesh modifier's touch goes first, once the scene has a modifier.
    heModelGenerator->built = false;
    viewer->render();
    updateModelInfo();
}

void StrakelApplication::changeBackgroundMode(int id)
{
    const bool b = nextBackground;
    setItemCheck(appearanceItems, id, b);
    blackBackground = b;
    applyBackgroundMode();
    nextBackground = !b;
}

void StrakelApplication::applyBackgroundMode()
{
    const float line = blackBackground ? 1.0f : 0.0f;
    const float background = 1.0f - line;
    silhouette->setColor(line, line, line);
    baseColor->rgb = SbColor(line, line, line);
    viewer->setBackgroundColor(SbColor(background, background, background));
    wingedEdgeShape->setLineColor(line, line, line);
    // The strokes drawn over the model follow, so they show on either background.
    strokeShape->lineColor = SbColor(line, line, line);
    wingedEdgeGenerator->invalidateDisplayLists();
}

void StrakelApplication::changeObjectsVisibilityMode(int id)
{
    const bool b = nextObjectsVisibility;
    setItemCheck(appearanceItems, id, b);
    nextObjectsVisibility = !b;
}

void StrakelApplication::changeAntialiasingMode(int id)
{
    const bool b = nextAntialiasing;
    setItemCheck(appearanceItems, id, b);
    silhouette->antialiasing = b;
    strokeShape->lineSmoothing = b;
    viewer->render();
    nextAntialiasing = !b;
}

void StrakelApplication::changeLineCrackMode(int id)
{
    const bool b = nextLineCrack;
    setItemCheck(appearanceItems, id, b);
    silhouette->fillLineCracks = b;
    wingedEdgeGenerator->invalidateDisplayLists();
    viewer->render();
    nextLineCrack = !b;
}

void StrakelApplication::changeBackfacesMode(int id)
{
    const bool b = nextBackfaces;
    setItemCheck(appearanceItems, id, b);
    nextBackfaces = !b;
}

void StrakelApplication::changeSilhouetteVisibilityMode(int id)
{
    const bool b = nextSilhouetteVisibility;
    setItemCheck(visibilityItems, id, b);
    silhouette->displaySilhouette = b;
    hiddenLineRemover->active = b;
    nextSilhouetteVisibility = !b;
}

void StrakelApplication::changeCameraStaticMode(int id)
{
    const bool b = nextCameraStatic;
    setItemCheck(visibilityItems, id, b);
    cameraStaticMode = b ? 1 : 0;
    viewer->render();
    nextCameraStatic = !b;
}

void StrakelApplication::changeMeshZigZagMode(int id)
{
    const bool b = nextMeshZigZag;
    setItemCheck(artifactsItems, id, b);
    meshZigZagMode = b ? 0 : 1;
    viewer->render();
    nextMeshZigZag = !b;
}

void StrakelApplication::changeTriagleChunkMode(int id)
{
    const bool b = nextTriangleChunk;
    setItemCheck(artifactsItems, id, b);
    triangleChunkMode = b ? 0 : 1;
    viewer->render();
    nextTriangleChunk = !b;
}

void StrakelApplication::changeLineZigZagMode(int id)
{
    const bool b = nextLineZigZag;
    setItemCheck(artifactsItems, id, b);
    zigZagPurifier->active = b;
    viewer->render();
    nextLineZigZag = !b;
}

void StrakelApplication::changeShortEdgesMode(int id)
{
    const bool b = nextShortEdges;
    setItemCheck(artifactsItems, id, b);
    shortSegmentPurifier->active = b;
    viewer->render();
    nextShortEdges = !b;
}

void StrakelApplication::changeSharpAnglesMode(int id)
{
    const bool b = nextSharpAngles;
    setItemCheck(artifactsItems, id, b);
    sharpAnglePurifier->active = b;
    viewer->render();
    nextSharpAngles = !b;
}

void StrakelApplication::changeLineStyleMode(bool on)
{
    silhouette->sendLines = on;
    wingedEdgeShape->sendLines = on;
    wingedEdgeGenerator->invalidateDisplayLists();
}

void StrakelApplication::changeLineStripMode(bool on)
{
    lineStripMode = on ? 1 : 0;
    viewer->render();
}

QString StrakelApplication::askSaveFileName(QWidget* parent, const char* objectName,
                                            const char* caption, const char* filter)
{
    // A dialog object of our own, so it can carry a name; saving asks before replacing a file.
    QFileDialog dialog(parent, caption ? caption : "", QString(), filter);
    // Qt names its dialogs "QFileDialog": a dialog without a name gets none.
    dialog.setObjectName(objectName ? objectName : "");
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

bool StrakelApplication::checkWritten(const QString& fileName, bool armed, bool written)
{
    if (!armed && written)
        return true;
    const QString text = armed ? QString("Nothing was written to %1: there are no lines to "
                                         "save yet.").arg(fileName)
                               : QString("Could not write %1.").arg(fileName);
    QMessageBox::warning(this, "Error", text);
    return false;
}

void StrakelApplication::writeWingedEdgeToVRMLFile()
{
    const QString name = askSaveFileName(nullptr, nullptr, nullptr, "VRML 2.0 Files (*.wrl)");
    if (name.isEmpty())
        return;
    meshOutput->filename = QFile::encodeName(name).constData();
    meshOutput->requestVrmlOutput();
    viewer->render();
    const bool armed = meshOutput->isArmed();
    meshOutput->cancelRequest();
    checkWritten(name, armed, meshOutput->written);
}

void StrakelApplication::writeWingedEdgeToIVFile()
{
    const QString name = askSaveFileName(nullptr, nullptr, nullptr, "Inventor 2.1 Files (*.iv)");
    if (name.isEmpty())
        return;
    meshOutput->filename = QFile::encodeName(name).constData();
    meshOutput->requestInventorOutput();
    viewer->render();
    const bool armed = meshOutput->isArmed();
    meshOutput->cancelRequest();
    checkWritten(name, armed, meshOutput->written);
}

void StrakelApplication::writeLinesToASCIIFile()
{
    const QString name = askSaveFileName(this, "save ASCII file dialog",
                                         "Choose a TXT file to save vector graphic to ...",
                                         "*.txt");
    if (name.isEmpty())
        return;
    lineOutput->filename = QFile::encodeName(name).constData();
    lineOutput->steganoMode = SoLineOutput::NO_STEGANO;
    lineOutput->requestTextOutput();
    viewer->render();
    const bool armed = !lineOutput->done;
    lineOutput->done = TRUE;
    checkWritten(name, armed, lineOutput->written);
}

void StrakelApplication::writeLinesToPDFFile()
{
    const QString name = askSaveFileName(this, "save PDF file dialog",
                                         "Choose a PDF file to save vector graphic to ...",
                                         "*.pdf");
    if (name.isEmpty())
        return;
    lineOutput->filename = QFile::encodeName(name).constData();
    lineOutput->steganoMode = SoLineOutput::NO_STEGANO;
    lineOutput->lineWidth = float(pdfLineWidth * 0.4);
    lineOutput->requestPdfOutput();
    viewer->render();
    const bool armed = !lineOutput->done;
    lineOutput->done = TRUE;
    checkWritten(name, armed, lineOutput->written);
}

namespace {

// Arms a snapshot output with the file name (when it is not empty), renders, and returns whether
// the request was still waiting afterwards; the node is disarmed in any case.
bool writeSnapshot(SoLineOutputVz* output, SoQtExaminerViewer* viewer, const QString& name)
{
    output->fileName = QFile::encodeName(name).constData();
    if (output->fileName.getValue().getLength() > 0)
        output->writeRequested = true;
    viewer->render();
    const bool armed = output->writeRequested;
    output->writeRequested = false;
    return armed;
}

} // namespace

void StrakelApplication::writeLinesToTgaFileVz()
{
    const QString name = askSaveFileName(this, "save Vz-TGA file dialog",
                                         "Choose a TGA file to save a snapshot to...", "*.tga");
    if (name.isEmpty())
        return;
    const bool armed = writeSnapshot(tgaSnapshot, viewer, name);
    checkWritten(name, armed, tgaSnapshot->written);
}

void StrakelApplication::writeLinesToPdfFileVz()
{
    const QString name = askSaveFileName(this, "save Vz-PDF file dialog",
                                         "Choose a PDF file to save a snapshot to...", "*.pdf");
    if (name.isEmpty())
        return;
    const bool armed = writeSnapshot(pdfSnapshot, viewer, name);
    checkWritten(name, armed, pdfSnapshot->written);
}
