#include "StrakelApplication.h"

#include "ModelFileName.h"
#include "ShapeIndexCheck.h"
#include "base/expression/LineSthScalarEngineVz.h"
#include "base/support/Warning.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/LineModes.h"
#include "lines/SoLineOutput.h"
#include "lines/SoLinePurifier.h"
#include "lines/SoLineThickener.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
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
#include <Inventor/lists/SoFieldList.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <cmath>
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
    builtFaceLabel->setText(QString::number(wingedEdgeGenerator->getNumOriginalFaces()));
    if (!meshModifier)
        return;
    // The counts of the mesh as modified, which is the one drawn.
    const QString faces = QString::number(meshModifier->getNumFaces());
    faceLabel->setText(faces);
    objectLabel->setText(QString::number(meshModifier->getNumObjects()));
    modelFaceLabel->setText(faces);
    edgeLabel->setText(QString::number(meshModifier->getNumEdges()));
    vertexLabel->setText(QString::number(meshModifier->getNumVertices()));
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
    meshModifier->connectObjects = b ? TRUE : FALSE;
    meshTail();
    nextConnectObjects = !b;
}

void StrakelApplication::meshTail()
{
    // The mesh is modified anew with the current fields, then the half-edge model follows it.
    meshModifier->touchMesh();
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

// ---- Settings windows ------------------------------------------------------------------------

namespace {

// A widget's text as a number: the toolkit's conversion, where text that is no number, and a
// value that is no finite float ("nan", "inf", "1e39"), counts as 0.  It converts to double and
// checks the range itself: the float conversion compares a NaN, which raises a floating-point
// fault.
float asNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
        return 0.0f;
    return float(value);
}

// max(abs(text as number), floor): the streamliner's values keep their magnitude, the state
// boxes give the sign.
float magnitudeAtLeast(const QString& text, float floor)
{
    return std::max(std::fabs(asNumber(text)), floor);
}

// A separator line spanning a grid row.
void addSeparator(QGridLayout* grid, int row, QWidget* parent)
{
    QFrame* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row, 0, 1, grid->columnCount());
}

// A central widget for window holding a grid with the rows and columns, margin 5 and the
// toolkit's spacing.
QGridLayout* windowGrid(QMainWindow* window, int rows, int columns)
{
    QWidget* central = new QWidget(window);
    QGridLayout* grid = new QGridLayout(central);
    grid->setContentsMargins(5, 5, 5, 5);
    // An empty grid has no rows or columns: reserve them, so spanning rows know the width.
    for (int row = 0; row < rows; ++row)
        grid->setRowStretch(row, 0);
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 0);
    window->setCentralWidget(central);
    return grid;
}

// A titled group of radio buttons, the button with id i in strip i % strips and column
// i / strips; its id clicks go to the slot.
QButtonGroup* radioGroup(QMainWindow* window, const char* title, int strips,
                         const std::vector<const char*>& texts)
{
    QGroupBox* box = new QGroupBox(title, window);
    QGridLayout* grid = new QGridLayout(box);
    QButtonGroup* group = new QButtonGroup(box);
    for (int id = 0; id < int(texts.size()); ++id) {
        QRadioButton* button = new QRadioButton(texts[size_t(id)], box);
        group->addButton(button, id);
        grid->addWidget(button, id % strips, id / strips);
    }
    window->setCentralWidget(box);
    return group;
}

std::string boolText(bool on)
{
    return on ? "TRUE" : "FALSE";
}

} // namespace

std::function<void(const char*, const std::string&)> StrakelApplication::slotSpy;

#define STRAKEL_SPY(argument)                                                                      \
    do {                                                                                           \
        if (slotSpy)                                                                               \
            slotSpy(__func__, argument);                                                           \
    } while (0)

void StrakelApplication::buildModelInfoWindow()
{
    modelInfoWindow = settingsWindow("Model Information");
    QWidget* central = new QWidget(modelInfoWindow);
    QVBoxLayout* rows = new QVBoxLayout(central);
    QLabel** values[] = {&objectLabel, &modelFaceLabel, &edgeLabel, &vertexLabel};
    const char* captions[] = {"Objects: ", "Faces: ", "Edges: ", "Vertices: "};
    for (int i = 0; i < 4; ++i) {
        QHBoxLayout* row = new QHBoxLayout;
        row->addWidget(new QLabel(captions[i], central));
        *values[i] = new QLabel("0", central);
        row->addWidget(*values[i]);
        rows->addLayout(row);
    }
    modelInfoWindow->setCentralWidget(central);
}

void StrakelApplication::buildSubdivisionWindow()
{
    subdivisionWindow = settingsWindow("Subdivision Settings");
    QGridLayout* grid = windowGrid(subdivisionWindow, 11, 2);
    auto label = [&](int row, const char* text) {
        grid->addWidget(new QLabel(text, grid->parentWidget()), row, 0);
    };
    auto spin = [&](int row, const char* text, void (StrakelApplication::*slot)(int)) {
        label(row, text);
        QSpinBox* box = new QSpinBox(grid->parentWidget());
        grid->addWidget(box, row, 1);
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, slot);
        return box;
    };
    auto combo = [&](int row, const char* text, const QStringList& items,
                     void (StrakelApplication::*slot)(int)) {
        label(row, text);
        QComboBox* box = new QComboBox(grid->parentWidget());
        box->addItems(items);
        grid->addWidget(box, row, 1);
        connect(box, QOverload<int>::of(&QComboBox::activated), this, slot);
        box->setCurrentIndex(0);
        return box;
    };
    auto check = [&](int row, const char* text, void (StrakelApplication::*slot)(bool)) {
        label(row, text);
        QCheckBox* box = new QCheckBox(grid->parentWidget());
        grid->addWidget(box, row, 1);
        connect(box, &QCheckBox::toggled, this, slot);
        return box;
    };

    dividingStepsSpin = spin(0, "Dividing Steps:", &StrakelApplication::changeDividingSteps);
    combo(1, "Dividing Algorithm:", {"Loop", "Modified Butterfly", "Catmull-Clark"},
          &StrakelApplication::changeDividingMode);
    adaptiveStepsSpin = spin(2, "Adaptive Subdivision Steps:",
                             &StrakelApplication::changeAdaptiveSubdivisionSteps);
    combo(3, "Adaptive Subdivision Algorithm:", {"Loop", "Modified Butterfly"},
          &StrakelApplication::changeAdaptiveSubdivisionMode);
    subdivisionStepsSpin = spin(4, "Regular Subdivision Steps:",
                                &StrakelApplication::changeSubdivisionSteps);
    combo(5, "Regular Subdivision Algorithm:",
          {"Loop", "Modified Butterfly", "Catmull-Clark", "Doo-Sabin"},
          &StrakelApplication::changeSubdivisionMode);
    spin(6, "Smoothing Steps:", &StrakelApplication::changeSmoothingSteps);

    label(7, "Smoothing Speed:");
    smoothingSpeedEdit = new QLineEdit(grid->parentWidget());
    grid->addWidget(smoothingSpeedEdit, 7, 1);
    connect(smoothingSpeedEdit, &QLineEdit::returnPressed, this,
            &StrakelApplication::changeSmoothingSpeed);
    smoothingSpeedEdit->setText("1.0");
    changeSmoothingSpeed();

    QCheckBox* sharpAngles = check(8, "Sharp Angles:", &StrakelApplication::changeSharpAngleMode);
    sharpAngles->setChecked(false);
    changeSharpAngleMode(false);

    QSpinBox* sharpAngle = spin(9, "Sharp Angle:", &StrakelApplication::changeSharpEdgesAngle);
    // The range first: the toolkit's default maximum 99 would clamp the value.
    sharpAngle->setRange(0, 360);
    sharpAngle->setSingleStep(1);
    sharpAngle->setValue(115);

    QCheckBox* largeFaces = check(10, "Large Faces:", &StrakelApplication::changePolygonationMode);
    largeFaces->setChecked(false);
    changePolygonationMode(false);
}

void StrakelApplication::buildCurvatureWindow()
{
    curvatureWindow = settingsWindow("Curvature Mode Settings");
    QButtonGroup* group = radioGroup(
        curvatureWindow, "Choose Curvature Mode", 7,
        {"Heuristic Curvature", "Min Curvature", "Max Curvature", "Mean Curvature",
         "Gauss Curvature", "Max Absolute Curvature", "Min Absolute Curvature",
         "Min/Max Separately", "Shape Index", "Modified Shape Index",
         "Scaled Modified Shape Index", "Fold Index", "Singularity Index"});
    connect(group, &QButtonGroup::idClicked, this, &StrakelApplication::changeCurvatureMode);
    // The generator's own curvature mode matches the first button: no call.
    group->button(0)->setChecked(true);
}

void StrakelApplication::buildVisualizationWindow()
{
    visualizationWindow = settingsWindow("Visualization Mode Settings");
    QButtonGroup* group = radioGroup(
        visualizationWindow, "Choose Visialuzation Mode", 6,
        {"Lines", "Faces", "Colored Faces", "3-Colored Faces", "Curvature Directions", "Nothing"});
    connect(group, &QButtonGroup::idClicked, this, &StrakelApplication::changeVisualizationMode);
    group->button(5)->setChecked(true);
    changeVisualizationMode(group->checkedId());
}

void StrakelApplication::buildLineSettingsWindow()
{
    lineSettingsWindow = settingsWindow("Line Settings");
    QGridLayout* grid = windowGrid(lineSettingsWindow, 6, 2);
    QWidget* parent = grid->parentWidget();
    auto label = [&](int row, const char* text) {
        grid->addWidget(new QLabel(text, parent), row, 0);
    };
    auto check = [&](int row, const char* text, void (StrakelApplication::*slot)(bool)) {
        label(row, text);
        QCheckBox* box = new QCheckBox(parent);
        grid->addWidget(box, row, 1);
        connect(box, &QCheckBox::toggled, this, slot);
        return box;
    };
    // A line edit whose return calls the slot; its starting text, then one direct call.
    auto edit = [&](int row, const char* text, const char* start, void (StrakelApplication::*slot)()) {
        label(row, text);
        QLineEdit* line = new QLineEdit(parent);
        grid->addWidget(line, row, 1);
        connect(line, &QLineEdit::returnPressed, this, slot);
        line->setText(start);
        return line;
    };

    label(0, "OpenGL Lines only:");
    QHBoxLayout* glRow = new QHBoxLayout;
    glRow->setSpacing(6);
    QCheckBox* glLines = new QCheckBox(parent);
    glRow->addWidget(glLines, 0, Qt::AlignLeft);
    lineModeCombo = new QComboBox(parent);
    lineModeCombo->addItems({"Black", "Thickness", "Density", "Thickness & Density", "Resolution"});
    glRow->addWidget(lineModeCombo);
    grid->addLayout(glRow, 0, 1);
    connect(glLines, &QCheckBox::toggled, this, &StrakelApplication::changeLsGLlines);
    connect(lineModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            &StrakelApplication::changeLSlineMode);
    glLines->setChecked(true);
    changeLsGLlines(glLines->isChecked());
    // The stroke shape's own mode matches: no call.
    lineModeCombo->setCurrentIndex(3);

    QCheckBox* rebalance = check(1, "Rebalance Dots:", &StrakelApplication::changeLsRebalance);
    rebalance->setChecked(true);
    changeLsRebalance(rebalance->isChecked());

    lineWidthEdit = edit(2, "Line Width Scale:", "2", &StrakelApplication::changeLsLineWidth);
    changeLsLineWidth();
    maxLineWidthEdit = edit(3, "Max Line Width:", "32", &StrakelApplication::changeLsMaxLineWidth);
    changeLsMaxLineWidth();
    minDistanceEdit = edit(4, "Min Distance:", "2", &StrakelApplication::changeLsMinDistance);
    changeLsMinDistance();
    maxDistanceEdit = edit(5, "Max Distance:", "100", &StrakelApplication::changeLsMaxDistance);
    changeLsMaxDistance();

    addSeparator(grid, 6, parent);

    QCheckBox* silhouetteBox = check(7, "Show Silhouette:", &StrakelApplication::changeSilhouetteVis);
    silhouetteBox->setChecked(true);
    changeSilhouetteVis(silhouetteBox->isChecked());
    silhouetteThicknessEdit =
        edit(8, "Thickness:", "1", &StrakelApplication::changeSilhouetteThickness);
    changeSilhouetteThickness();
    label(9, "Sharp Angle:");
    QSpinBox* sharpAngle = new QSpinBox(parent);
    grid->addWidget(sharpAngle, 9, 1);
    connect(sharpAngle, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &StrakelApplication::changeSilhouetteSharpAngle);
    sharpAngle->setRange(0, 360);
    sharpAngle->setSingleStep(1);
    sharpAngle->setValue(30);
    changeSilhouetteSharpAngle(sharpAngle->value());

    addSeparator(grid, 10, parent);

    QCheckBox* strokesBox = check(11, "Show Streamlines:", &StrakelApplication::changeStreamlinerVis);
    strokesBox->setObjectName("showStreamlines");
    strokesBox->setChecked(false);
    changeStreamlinerVis(false);
    const char* expressionHelp = "operators\t+, -, *, /, ^, <, >, abs\nbrackets\t()\nnumbers\n"
                                 "variables:\tlight, depth, rim, curvature, iso, taper";
    strokeThicknessEdit = edit(12, "Thickness:", "( light - rim )*iso*(taper*.5 + .5 )",
                               &StrakelApplication::changeStreamlinerThickness);
    strokeThicknessEdit->setToolTip(expressionHelp);
    changeStreamlinerThickness();
    strokeDensityEdit = edit(13, "Density:", "1", &StrakelApplication::changeStreamlinerDensity);
    strokeDensityEdit->setToolTip(expressionHelp);
    changeStreamlinerDensity();
}

void StrakelApplication::buildStreamlinerWindow()
{
    streamlinerWindow = settingsWindow("Streamliner");
    QGridLayout* grid = windowGrid(streamlinerWindow, 9, 3);
    QWidget* parent = grid->parentWidget();
    // Label in column 1, a line edit reporting every change in column 2.
    auto edit = [&](int row, const char* text, void (StrakelApplication::*slot)(const QString&)) {
        grid->addWidget(new QLabel(text, parent), row, 1);
        QLineEdit* line = new QLineEdit(parent);
        grid->addWidget(line, row, 2);
        connect(line, &QLineEdit::textChanged, this, slot);
        return line;
    };
    auto check = [&](int row, void (StrakelApplication::*slot)(bool)) {
        QCheckBox* box = new QCheckBox(parent);
        grid->addWidget(box, row, 0);
        connect(box, &QCheckBox::toggled, this, slot);
        return box;
    };
    // A limit row: its check box, its line edit, the box's state, the starting text, then the
    // direct calls of the value slot and the state slot.  The edit's member is set first: the
    // state slot reads it.
    auto limit = [&](int row, const char* text, bool on, const char* start, QLineEdit*& line,
                     void (StrakelApplication::*stateSlot)(bool),
                     void (StrakelApplication::*valueSlot)(const QString&)) {
        QCheckBox* box = check(row, stateSlot);
        line = edit(row, text, valueSlot);
        box->setChecked(on);
        line->setText(start);
        (this->*valueSlot)(line->text());
        (this->*stateSlot)(box->isChecked());
    };

    separationEdit = edit(0, "Separation Distance:", &StrakelApplication::changeSSepDistance);
    separationEdit->setText("0.01");
    changeSSepDistance(separationEdit->text());
    probeEdit = edit(1, "Probe Distance:", &StrakelApplication::changeSProbeDistance);
    probeEdit->setText("0.012");
    changeSProbeDistance(probeEdit->text());
    limit(2, "Sharp Edge:", true, "115", sharpEdgeEdit, &StrakelApplication::changeSSharpEdgeState,
          &StrakelApplication::changeSSharpEdge);
    limit(3, "Max Bend:", false, "60", maxBendEdit, &StrakelApplication::changeSMaxBendState,
          &StrakelApplication::changeSMaxBend);
    limit(4, "Min Length:", true, ".02", minLengthEdit, &StrakelApplication::changeSMinLengthState,
          &StrakelApplication::changeSMinLength);
    limit(5, "Max Length:", false, ".2", maxLengthEdit, &StrakelApplication::changeSMaxLengthState,
          &StrakelApplication::changeSMaxLength);
    stepSizeEdit = edit(6, "Step Size:", &StrakelApplication::changeSStepSize);
    stepSizeEdit->setText("0.025");
    changeSStepSize(stepSizeEdit->text());

    grid->addWidget(new QLabel("Taper:", parent), 7, 1);
    QComboBox* taper = new QComboBox(parent);
    taper->addItems({"Disabled", "Spherical Distance", "Planar Distance",
                     "Planar Distance (Average L/R)"});
    grid->addWidget(taper, 7, 2);
    connect(taper, QOverload<int>::of(&QComboBox::activated), this,
            &StrakelApplication::changeSTaper);
    // The streamliner's own taper method matches: no call.
    taper->setCurrentIndex(2);

    QPushButton* apply = new QPushButton("Apply Changes", parent);
    grid->addWidget(apply, 8, 2);
    connect(apply, &QPushButton::clicked, this, &StrakelApplication::changeStreamliner);
}

void StrakelApplication::buildFlowFieldWindow()
{
    flowFieldWindow = settingsWindow("FlowField");
    QGridLayout* grid = windowGrid(flowFieldWindow, 5, 3);
    QWidget* parent = grid->parentWidget();
    auto button = [&](const char* text, void (StrakelApplication::*slot)()) {
        QPushButton* push = new QPushButton(text, parent);
        connect(push, &QPushButton::clicked, this, slot);
        return push;
    };

    QHBoxLayout* showRow = new QHBoxLayout;
    showRow->setSpacing(5);
    showRow->addWidget(new QLabel("Show Flow-Field:", parent), 0, Qt::AlignLeft);
    QCheckBox* show = new QCheckBox(parent);
    showRow->addWidget(show, 2, Qt::AlignLeft);
    grid->addLayout(showRow, 0, 0, 1, 3);
    connect(show, &QCheckBox::toggled, this, &StrakelApplication::changeFlowfieldVis);
    show->setChecked(true);
    changeFlowfieldVis(show->isChecked());

    addSeparator(grid, 1, parent);

    QHBoxLayout* selectRow = new QHBoxLayout;
    selectRow->setSpacing(5);
    selectionCombo = new QComboBox(parent);
    selectionCombo->addItems(
        {"All", "Inverse", "Tension (Geodesic)", "Tension (Neighbours)", "Shape Index"});
    selectRow->addWidget(selectionCombo, 0, Qt::AlignLeft);
    selectRow->addWidget(new QLabel("Radius:", parent), 0, Qt::AlignLeft);
    radiusEdit = new QLineEdit(parent);
    selectRow->addWidget(radiusEdit, 0, Qt::AlignLeft);
    selectRow->addWidget(button("Select", &StrakelApplication::changeFlowfieldSelect), 0,
                         Qt::AlignLeft);
    grid->addLayout(selectRow, 2, 0, 1, 3);
    connect(selectionCombo, QOverload<int>::of(&QComboBox::activated), this,
            &StrakelApplication::changeFlowfieldMode);
    radiusEdit->setText(".04");

    grid->addWidget(new QLabel("Tolerance:", parent), 3, 0);
    toleranceSlider = new QSlider(Qt::Horizontal, parent);
    toleranceSlider->setRange(0, 1000);
    toleranceSlider->setPageStep(100);
    toleranceSlider->setValue(500);
    toleranceSlider->setTickPosition(QSlider::NoTicks);
    grid->addWidget(toleranceSlider, 3, 1, 1, 2);
    connect(toleranceSlider, &QSlider::sliderMoved, this,
            &StrakelApplication::changeFlowfieldTolerance);
    selectionCombo->setCurrentIndex(0);
    changeFlowfieldMode(0);

    addSeparator(grid, 4, parent);

    grid->addWidget(button("Reset Flow", &StrakelApplication::changeFlowfieldReset), 5, 0, 1, 3);
    grid->addWidget(new QLabel("Cost:", parent), 6, 0);
    costEdit = new QLineEdit(parent);
    costEdit->setText("0.0");
    grid->addWidget(costEdit, 6, 1);
    grid->addWidget(button("Optimize", &StrakelApplication::changeFlowfieldOptimize), 6, 2);
    grid->addWidget(button("Relax", &StrakelApplication::changeFlowfieldRelax), 7, 0, 1, 3);
    grid->addWidget(button("Unify", &StrakelApplication::changeFlowfieldUnify), 8, 0, 1, 3);
    grid->addWidget(new QLabel("Angle:", parent), 9, 0);
    angleEdit = new QLineEdit(parent);
    angleEdit->setText("0");
    grid->addWidget(angleEdit, 9, 1);
    grid->addWidget(button("Rotate", &StrakelApplication::changeFlowfieldRot), 9, 2);
}

// ---- Slots of the settings windows ----------------------------------------------------------

double StrakelApplication::faceLimit()
{
    // A face of the modified mesh costs about a kilobyte over the whole pipeline (the winged-edge
    // records of the built and working meshes, the half-edge model, curvature, flow field and
    // strokes): the limit keeps all of it within the machine's memory.
    const double pages = double(sysconf(_SC_PHYS_PAGES));
    const double pageSize = double(sysconf(_SC_PAGE_SIZE));
    const double memory = pages > 0 && pageSize > 0 ? pages * pageSize : 4.0e9;
    return memory / 1024.0;
}

bool StrakelApplication::acceptSteps(QSpinBox* spin, int& accepted, int steps)
{
    // Every dividing, adaptive or subdivision step makes at most four faces of one.
    const int total = steps + (spin == dividingStepsSpin ? 0 : dividingStepsAccepted) +
                      (spin == adaptiveStepsSpin ? 0 : adaptiveStepsAccepted) +
                      (spin == subdivisionStepsSpin ? 0 : subdivisionStepsAccepted);
    const double faces = double(wingedEdgeGenerator->getNumOriginalFaces()) * std::pow(4.0, total);
    if (steps <= accepted || faces <= faceLimit()) {
        accepted = steps;
        return true;
    }
    if (spin) {
        const QSignalBlocker quiet(spin);
        spin->setValue(accepted);
    }
    QMessageBox::warning(this, "Error",
                         QString("%1 steps would give the mesh about %2 faces, more than memory "
                                 "holds (%3).")
                             .arg(total)
                             .arg(faces, 0, 'g', 3)
                             .arg(faceLimit(), 0, 'g', 3));
    return false;
}

void StrakelApplication::touchMeshAgain()
{
    meshModifier->touchMesh();
    heModelGenerator->built = false;
}

void StrakelApplication::changeAdaptiveSubdivisionSteps(int steps)
{
    STRAKEL_SPY(std::to_string(steps));
    if (!acceptSteps(adaptiveStepsSpin, adaptiveStepsAccepted, steps))
        return;
    meshModifier->adaptiveSubdivisionSteps = steps;
    meshTail();
}

void StrakelApplication::changeAdaptiveSubdivisionMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    const int modes[] = {3, 4};
    if (index >= 0 && index < 2)
        meshModifier->adaptiveSubdivisionMode = modes[index];
    meshTail();
}

void StrakelApplication::changeSubdivisionSteps(int steps)
{
    STRAKEL_SPY(std::to_string(steps));
    if (!acceptSteps(subdivisionStepsSpin, subdivisionStepsAccepted, steps))
        return;
    meshModifier->subdivisionSteps = steps;
    meshTail();
}

void StrakelApplication::changeSubdivisionMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    const int modes[] = {3, 4, 2, 1};
    if (index >= 0 && index < 4)
        meshModifier->subdivisionMode = modes[index];
    meshTail();
}

void StrakelApplication::changeDividingSteps(int steps)
{
    STRAKEL_SPY(std::to_string(steps));
    if (!acceptSteps(dividingStepsSpin, dividingStepsAccepted, steps))
        return;
    meshModifier->dividingSteps = steps;
    meshTail();
}

void StrakelApplication::changeDividingMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    const int modes[] = {3, 4, 2};
    if (index >= 0 && index < 3)
        meshModifier->dividingMode = modes[index];
    meshTail();
}

void StrakelApplication::changeSmoothingSteps(int steps)
{
    STRAKEL_SPY(std::to_string(steps));
    meshModifier->smoothingSteps = steps;
    touchMeshAgain();
}

void StrakelApplication::changeSmoothingSpeed()
{
    STRAKEL_SPY("");
    float speed = asNumber(smoothingSpeedEdit->text());
    if (speed == 0.0f)
        speed = 1.0f;
    meshModifier->smoothingSpeed = speed;
    touchMeshAgain();
}

void StrakelApplication::changeSharpEdgesAngle(int angle)
{
    STRAKEL_SPY(std::to_string(angle));
    meshModifier->sharpAngle = float(angle);
    touchMeshAgain();
}

void StrakelApplication::changeSharpAngleMode(bool on)
{
    STRAKEL_SPY(boolText(on));
    meshModifier->useSharpAngles = on ? TRUE : FALSE;
    meshTail();
}

void StrakelApplication::changePolygonationMode(bool on)
{
    STRAKEL_SPY(boolText(on));
    meshModifier->polygonationMode = on ? TRUE : FALSE;
    meshTail();
}

void StrakelApplication::changeVisualizationMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    const int modes[] = {1, 2, 3, 6, 7, 4};
    const int previous = wingedEdgeGenerator->visualizationMode.getValue();
    if (index >= 0 && index < 6)
        wingedEdgeGenerator->setVisualizationMode(modes[index]);
    // The lines mode sends the mesh's edges into the line set: leaving or entering it needs a
    // fresh working mesh.
    if (previous == 1 || index == 0)
        wingedEdgeGenerator->resetWorkingMesh();
    viewer->render();
}

void StrakelApplication::changeLsGLlines(bool on)
{
    STRAKEL_SPY(boolText(on));
    strokeShape->glLines = on ? TRUE : FALSE;
    viewer->render();
}

void StrakelApplication::changeLSlineMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    if (index >= SoLineShapeVz::M_BLACK && index <= SoLineShapeVz::M_RESOLUTION)
        strokeShape->mode = index;
    viewer->render();
}

void StrakelApplication::changeLsRebalance(bool on)
{
    STRAKEL_SPY(boolText(on));
    lineSettings->rebalance = on ? TRUE : FALSE;
    viewer->render();
}

void StrakelApplication::changeLsLineWidth()
{
    STRAKEL_SPY("");
    lineSettings->lineWidth = std::max(asNumber(lineWidthEdit->text()), 0.0f);
    viewer->render();
}

void StrakelApplication::changeLsMaxLineWidth()
{
    STRAKEL_SPY("");
    lineSettings->maxWidth = std::max(asNumber(maxLineWidthEdit->text()), 0.0f);
    viewer->render();
}

void StrakelApplication::changeLsMinDistance()
{
    STRAKEL_SPY("");
    lineSettings->minDistance = std::max(asNumber(minDistanceEdit->text()), 0.0f);
    viewer->render();
}

void StrakelApplication::changeLsMaxDistance()
{
    STRAKEL_SPY("");
    lineSettings->maxDistance = std::max(asNumber(maxDistanceEdit->text()), 0.0f);
    viewer->render();
}

void StrakelApplication::changeSilhouetteVis(bool on)
{
    STRAKEL_SPY(boolText(on));
    silhouette->doComputation = on ? TRUE : FALSE;
    viewer->render();
}

void StrakelApplication::changeSilhouetteSharpAngle(int angle)
{
    STRAKEL_SPY(std::to_string(angle));
    silhouette->sharpEdgesAngle = float(angle);
    viewer->render();
}

void StrakelApplication::changeSilhouetteThickness()
{
    STRAKEL_SPY("");
    thickener->amplitude = asNumber(silhouetteThicknessEdit->text());
    viewer->render();
}

void StrakelApplication::changeStreamlinerVis(bool on)
{
    STRAKEL_SPY(boolText(on));
    streamliner->doComputation = on ? TRUE : FALSE;
    viewer->render();
}

void StrakelApplication::checkExpression(LineSthScalarEngineVz& engine, const QByteArray& text)
{
    // The node compiles the same text on its next traversal and then finds it compiled already,
    // so the messages appear once on the console and once in the box.
    WarningCollector messages;
    if (engine.Parser(text.constData()))
        return;
    QMessageBox::warning(this, "Error",
                         QString("The expression \"%1\" is not valid:\n%2")
                             .arg(QString::fromLatin1(text), QString::fromLatin1(
                                                                 messages.messages().c_str())));
}

void StrakelApplication::changeStreamlinerThickness()
{
    STRAKEL_SPY("");
    const QByteArray text = strokeThicknessEdit->text().toLatin1();
    expressionThickener->parserExpression = text.constData();
    checkExpression(expressionThickener->engine, text);
    viewer->render();
}

void StrakelApplication::changeStreamlinerDensity()
{
    STRAKEL_SPY("");
    const QByteArray text = strokeDensityEdit->text().toLatin1();
    densifier->parserExpression = text.constData();
    checkExpression(densifier->engine, text);
    viewer->render();
}

void StrakelApplication::changeSSepDistance(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->seperationDist = magnitudeAtLeast(text, 0.0005f);
}

void StrakelApplication::changeSProbeDistance(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->probeDist = magnitudeAtLeast(probeEdit->text(), 0.0005f);
}

void StrakelApplication::changeSSharpEdge(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->sharpEdge = magnitudeAtLeast(text, 1.0f);
}

namespace {

// A limit that is switched off is stored negative; the edit is usable while it is on.
void setLimitState(SoSFFloat& limit, QLineEdit* edit, bool on)
{
    const float magnitude = std::fabs(limit.getValue());
    limit = on ? magnitude : -magnitude;
    edit->setEnabled(on);
}

} // namespace

void StrakelApplication::changeSSharpEdgeState(bool on)
{
    STRAKEL_SPY(boolText(on));
    setLimitState(streamliner->sharpEdge, sharpEdgeEdit, on);
}

void StrakelApplication::changeSMaxBend(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->maxBend = magnitudeAtLeast(text, 1.0f);
}

void StrakelApplication::changeSMaxBendState(bool on)
{
    STRAKEL_SPY(boolText(on));
    setLimitState(streamliner->maxBend, maxBendEdit, on);
}

void StrakelApplication::changeSMinLength(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->minLength = magnitudeAtLeast(text, 0.0001f);
}

void StrakelApplication::changeSMinLengthState(bool on)
{
    STRAKEL_SPY(boolText(on));
    setLimitState(streamliner->minLength, minLengthEdit, on);
}

void StrakelApplication::changeSMaxLength(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->maxLength = magnitudeAtLeast(text, 0.0001f);
}

void StrakelApplication::changeSMaxLengthState(bool on)
{
    STRAKEL_SPY(boolText(on));
    setLimitState(streamliner->maxLength, maxLengthEdit, on);
}

void StrakelApplication::changeSStepSize(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    streamliner->stepSize = magnitudeAtLeast(text, 0.0005f);
}

void StrakelApplication::changeSTaper(int index)
{
    STRAKEL_SPY(std::to_string(index));
    if (index >= SoStreamlinerVz::TM_NONE && index <= SoStreamlinerVz::TM_PLANE_AVG)
        streamliner->taperMethod = index;
}

void StrakelApplication::changeStreamliner()
{
    STRAKEL_SPY("");
    streamliner->computed = false;
    viewer->render();
}

float StrakelApplication::toleranceFraction() const
{
    // The slider's position, which is its value except while it is dragged: the toolkit reports a
    // move before the value follows.
    return float(toleranceSlider->sliderPosition()) / float(toleranceSlider->maximum());
}

bool StrakelApplication::haveModel() const
{
    return !heModelGenerator->model.triangles.empty();
}

void StrakelApplication::changeFlowfieldVis(bool on)
{
    STRAKEL_SPY(boolText(on));
    flowFieldDisplay->sendLines = on ? TRUE : FALSE;
    viewer->render();
}

void StrakelApplication::changeFlowfieldMode(int mode)
{
    STRAKEL_SPY(std::to_string(mode));
    // The radius is read by the geodesic tension, the tolerance by every measuring mode.
    radiusEdit->setEnabled(mode == 2);
    toleranceSlider->setEnabled(mode >= 2);
}

void StrakelApplication::changeFlowfieldSelect()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    const int mode = selectionCombo->currentIndex();
    if (mode >= 0 && mode <= 4)
        flowFieldGenerator->flowField.select(heModelGenerator->model, curvatureGenerator->curvature,
                                             mode, toleranceFraction(),
                                             asNumber(radiusEdit->text()));
    viewer->render();
}

void StrakelApplication::changeFlowfieldTolerance(int value)
{
    STRAKEL_SPY(std::to_string(value));
    if (!haveModel())
        return;
    flowFieldGenerator->flowField.tolerance(toleranceFraction());
    viewer->render();
}

void StrakelApplication::changeFlowfieldReset()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    flowFieldGenerator->flowField.reset(heModelGenerator->model, curvatureGenerator->curvature);
    viewer->render();
}

void StrakelApplication::changeFlowfieldOptimize()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    flowFieldGenerator->flowField.optimize(heModelGenerator->model, asNumber(costEdit->text()));
    viewer->render();
}

void StrakelApplication::changeFlowfieldRelax()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    flowFieldGenerator->flowField.relax(heModelGenerator->model);
    viewer->render();
}

void StrakelApplication::changeFlowfieldUnify()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    flowFieldGenerator->flowField.unify(heModelGenerator->model);
    viewer->render();
}

void StrakelApplication::changeFlowfieldRot()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    flowFieldGenerator->flowField.rotate(heModelGenerator->model, asNumber(angleEdit->text()));
    viewer->render();
}

void StrakelApplication::changeCurvatureMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    if (index >= 0 && index < 13)
        wingedEdgeGenerator->setCurvatureMode(index + 1);
    wingedEdgeGenerator->resetWorkingMesh();
    viewer->render();
}
