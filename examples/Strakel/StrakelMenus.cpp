// The menu bar: the File, Model Options, View Options and Help menus, the check submenus with
// their tear-off handles, and the check items' slots.
#include "StrakelApplication.h"

#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/SoLinePurifier.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
#include "mesh/SoWingedEdge.h"
#include "strokes/SoLineShapeVz.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/nodes/SoBaseColor.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <functional>
#include <map>

// A tear-off menu parented to the window, which deletes it with itself; callers set the title.
QMenu* StrakelApplication::checkMenu()
{
    QMenu* menu = new QMenu(this);
    menu->setTearOffEnabled(true);
    return menu;
}

// Adds a checkable item stored under id in items. The lambda captures id so the slot can set that
// item's check mark. An application-wide shortcut still fires when a torn-off menu or another
// window has focus.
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
    // A repeated id replaces the map entry, but the earlier action stays in the menu and stays
    // connected.
    items[id] = item;
    // triggered, not toggled: setting the check mark from the slot must not call it again.
    connect(item, &QAction::triggered, this, [this, slot, id] { (this->*slot)(id); });
}

// Triggers each item once, in ascending id order (std::map order). Each slot then applies its
// first state and flips its next-state flag. trigger() toggles the mark itself, and the slot then
// overwrites it with its own state.
void StrakelApplication::activateCheckItems(const std::map<int, QAction*>& items)
{
    for (const auto& entry : items)
        entry.second->trigger();
}

// An id that is not in the map is ignored.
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
    // The menu is the connection's context, so the action stops firing once the menu is destroyed.
    QObject::connect(item, &QAction::triggered, menu, action);
    return item;
}

// Shows a settings window above the others.
std::function<void()> showing(QMainWindow* window)
{
    // The pointer is captured when the menu is built, so the window must exist by then. raise()
    // also brings an already open window to the front.
    return [window] {
        window->show();
        window->raise();
    };
}

// An empty sequence: addItem and addCheckItem skip the shortcut for it.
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
    // Ctrl+S is bound to the PDF snapshot, not to a mesh or line export.
    addItem(fileMenu, "Vz PDF &Snapshot ...", QKeySequence(Qt::CTRL + Qt::Key_S),
            [this] { writeLinesToPdfFileVz(); });
    // The TGA snapshot stays disabled.
    addItem(fileMenu, "Vz &TGA Snapshot ...", none, [this] { writeLinesToTgaFileVz(); })
        ->setEnabled(false);
    fileMenu->addSeparator();
    addItem(fileMenu, "&Quit", QKeySequence(Qt::CTRL + Qt::Key_Q), [this] { close(); });
    menuBar()->addMenu(fileMenu);
}

// buildModelOptionsMenu adds modelSettingsMenu as a submenu, so this must run first.
void StrakelApplication::buildModelSettingsMenu()
{
    modelSettingsMenu = checkMenu();
    modelSettingsMenu->setTitle("&Model Settings");
    addCheckItem(modelSettingsMenu, modelSettingsItems, 0, "Generate &Winged Edge",
                 QKeySequence(Qt::CTRL + Qt::Key_W), &StrakelApplication::generateWingedEdge);
    addCheckItem(modelSettingsMenu, modelSettingsItems, 1, "&Connect Objects",
                 QKeySequence(Qt::CTRL + Qt::Key_C), &StrakelApplication::connectObjects);
    // Activation runs generateWingedEdge and connectObjects at once, and these use viewer,
    // wingedEdgeGenerator and meshModifier, so the scene must already be built.
    activateCheckItems(modelSettingsItems);
}

void StrakelApplication::buildModelOptionsMenu()
{
    modelOptionsMenu = new QMenu("&Model Options", this);
    // Each settings window pointer is copied into its lambda here; a null one would be
    // dereferenced only when the item is chosen.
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
    // Runs the five appearance slots in order 0 to 4, setting colours, smoothing and crack filling
    // before the first model frame.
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
    // The visibility slots run in order 0 then 1.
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
    // Sets the five repair modes from their first next-state values.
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
    // appearanceMenu, visibilityMenu and artifactsMenu are added as submenus, so their build
    // methods must run before this one.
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

// The pattern shared by every check slot: take the next-state flag, show it as the check mark,
// apply it, then invert it. If nextWingedEdge starts true, the first trigger checks the item and
// turns building on, and the second turns both off. changeBuildWEOnOffMode requests a rebuild and
// resets the scene before the frame is drawn.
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
    // Converts the bool to the field's TRUE/FALSE.
    meshModifier->connectObjects = b ? TRUE : FALSE;
    meshTail();
    nextConnectObjects = !b;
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
    // Lines take the opposite grey to the background. Black gives lines (1,1,1) on (0,0,0); white
    // gives lines (0,0,0) on (1,1,1).
    const float line = blackBackground ? 1.0f : 0.0f;
    const float background = 1.0f - line;
    silhouette->setColor(line, line, line);
    baseColor->rgb = SbColor(line, line, line);
    viewer->setBackgroundColor(SbColor(background, background, background));
    wingedEdgeShape->setLineColor(line, line, line);
    // The strokes drawn over the model follow, so they show on either background.
    strokeShape->lineColor = SbColor(line, line, line);
    // The generator's display lists are invalidated so the new line colours are drawn, not cached
    // ones.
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
    // Silhouettes and strokes are smoothed together, so both line kinds match.
    silhouette->antialiasing = b;
    strokeShape->lineSmoothing = b;
    viewer->render();
    nextAntialiasing = !b;
}

void StrakelApplication::changeLineCrackMode(int id)
{
    const bool b = nextLineCrack;
    setItemCheck(appearanceItems, id, b);
    // Crack filling changes silhouette drawing, so cached display lists are dropped before the
    // frame.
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
    // Silhouette display and hidden-line removal are switched together by one item.
    silhouette->displaySilhouette = b;
    hiddenLineRemover->active = b;
    nextSilhouetteVisibility = !b;
}

void StrakelApplication::changeCameraStaticMode(int id)
{
    const bool b = nextCameraStatic;
    setItemCheck(visibilityItems, id, b);
    // Stored as 1 or 0.
    cameraStaticMode = b ? 1 : 0;
    viewer->render();
    nextCameraStatic = !b;
}

void StrakelApplication::changeMeshZigZagMode(int id)
{
    const bool b = nextMeshZigZag;
    setItemCheck(artifactsItems, id, b);
    // Inverted mapping: a checked item gives mode 0 and an unchecked one gives 1.
    meshZigZagMode = b ? 0 : 1;
    viewer->render();
    nextMeshZigZag = !b;
}

void StrakelApplication::changeTriagleChunkMode(int id)
{
    const bool b = nextTriangleChunk;
    setItemCheck(artifactsItems, id, b);
    // The same inverted mapping as the mesh zig-zag mode.
    triangleChunkMode = b ? 0 : 1;
    viewer->render();
    nextTriangleChunk = !b;
}

void StrakelApplication::changeLineZigZagMode(int id)
{
    const bool b = nextLineZigZag;
    setItemCheck(artifactsItems, id, b);
    // Switches the zig-zag purifier in the line pipeline on or off.
    zigZagPurifier->active = b;
    viewer->render();
    nextLineZigZag = !b;
}

void StrakelApplication::changeShortEdgesMode(int id)
{
    const bool b = nextShortEdges;
    setItemCheck(artifactsItems, id, b);
    // Switches the short-segment purifier on or off.
    shortSegmentPurifier->active = b;
    viewer->render();
    nextShortEdges = !b;
}

void StrakelApplication::changeSharpAnglesMode(int id)
{
    const bool b = nextSharpAngles;
    setItemCheck(artifactsItems, id, b);
    // Switches the sharp-angle purifier on or off.
    sharpAnglePurifier->active = b;
    viewer->render();
    nextSharpAngles = !b;
}

void StrakelApplication::changeLineStyleMode(bool on)
{
    // Not a menu slot: it takes its state directly and sets the same flag on both line sources. It
    // invalidates display lists but draws no frame itself.
    silhouette->sendLines = on;
    wingedEdgeShape->sendLines = on;
    wingedEdgeGenerator->invalidateDisplayLists();
}

void StrakelApplication::changeLineStripMode(bool on)
{
    // Stored as 1 or 0, then a frame is drawn with the new mode.
    lineStripMode = on ? 1 : 0;
    viewer->render();
}
