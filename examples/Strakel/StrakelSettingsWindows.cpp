// The seven settings windows, each with its rows and, after it, the slots its widgets call.
#include "StrakelApplication.h"

#include "base/expression/LineSthScalarEngineVz.h"
#include "base/support/Warning.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineThickener.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoLineDensifierVz.h"
#include "strokes/SoLineSettingsVz.h"
#include "strokes/SoLineShapeVz.h"
#include "strokes/SoLineThickenerVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A widget's text as a number: the toolkit's conversion, where text that is no number, and a
// value that is no finite float ("nan", "inf", "1e39"), counts as 0.  It converts to double and
// checks the range itself: the float conversion compares a NaN, which raises a floating-point
// fault.
float asNumber(const QString& text)
{
    // The ok flag is false for empty text, surrounding non-number characters and text such as
    // "1,5", so all of these take the zero branch below.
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
    // For example, "-0.02" with a floor of 0.0001 gives 0.02, while "abc" becomes 0 and so gives
    // the floor itself, 0.0001.
    return std::max(std::fabs(asNumber(text)), floor);
}

// A separator line spanning a grid row.
void addSeparator(QGridLayout* grid, int row, QWidget* parent)
{
    QFrame* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The span reads the grid's column count when the call is made, so the grid must already have
    // its columns, as windowGrid reserves them.
    grid->addWidget(line, row, 0, 1, grid->columnCount());
}

// A central widget for window holding a grid with the rows and columns, margin 5 and the
// toolkit's spacing.
QGridLayout* windowGrid(QMainWindow* window, int rows, int columns)
{
    // The central widget and the grid belong to the window, and callers reach the widget again
    // through grid->parentWidget() to parent their own widgets.
    QWidget* central = new QWidget(window);
    QGridLayout* grid = new QGridLayout(central);
    grid->setContentsMargins(5, 5, 5, 5);
    // An empty grid has no rows or columns: reserve them, so spanning rows know the width.
    for (int row = 0; row < rows; ++row)
        grid->setRowStretch(row, 0);
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 0);
    // Setting the central widget gives it to the window, which deletes it along with everything
    // parented to it.
    window->setCentralWidget(central);
    return grid;
}

// A titled group of radio buttons, the button with id i in strip i % strips and column
// i / strips; its id clicks go to the slot.
QButtonGroup* radioGroup(QMainWindow* window, const char* title, int strips,
                         const std::vector<const char*>& texts)
{
    // The box, its layout, the buttons and the group are all children of the box, so they go when
    // the window does.
    QGroupBox* box = new QGroupBox(title, window);
    QGridLayout* grid = new QGridLayout(box);
    QButtonGroup* group = new QButtonGroup(box);
    for (int id = 0; id < int(texts.size()); ++id) {
        QRadioButton* button = new QRadioButton(texts[size_t(id)], box);
        group->addButton(button, id);
        // With 13 texts in 7 strips, id 8 sits in row 1 (8 % 7) and column 1 (8 / 7), which fills
        // the first column top to bottom before starting the next.
        grid->addWidget(button, id % strips, id / strips);
    }
    // The box replaces any central widget the window already has, so radioGroup serves windows
    // that hold only this group.
    window->setCentralWidget(box);
    return group;
}

// The spelling handed to the slot spy for every boolean slot argument.
std::string boolText(bool on)
{
    return on ? "TRUE" : "FALSE";
}

} // namespace

// Default-constructed and so empty: until a caller assigns a function, STRAKEL_SPY calls nothing.
std::function<void(const char*, const std::string&)> StrakelApplication::slotSpy;

// Passes the enclosing slot's name through __func__ along with its argument; the do-while(0)
// wrapper keeps the macro a single statement, even after an unbraced if.
#define STRAKEL_SPY(argument)                                                                      \
    do {                                                                                           \
        if (slotSpy)                                                                               \
            slotSpy(__func__, argument);                                                           \
    } while (0)

QMainWindow* StrakelApplication::settingsWindow(const char* caption)
{
    // The Qt::Window flag makes the child a separate top-level window, while the parent still owns
    // it and deletes it with the application.
    QMainWindow* window = new QMainWindow(this, Qt::Window);
    window->setWindowTitle(caption);
    return window;
}

void StrakelApplication::buildModelInfoWindow()
{
    modelInfoWindow = settingsWindow("Model Information");
    QWidget* central = new QWidget(modelInfoWindow);
    QVBoxLayout* rows = new QVBoxLayout(central);
    // Pointers to the member label pointers, so the loop below stores each new value label in its
    // member; updateModelInfo presumably reads these, and they show "0" until it does.
    QLabel** values[] = {&objectLabel, &modelFaceLabel, &edgeLabel, &vertexLabel};
    const char* captions[] = {"Objects: ", "Faces: ", "Edges: ", "Vertices: "};
    for (int i = 0; i < 4; ++i) {
        QHBoxLayout* row = new QHBoxLayout;
        row->addWidget(new QLabel(captions[i], central));
        *values[i] = new QLabel("0", central);
        row->addWidget(*values[i]);
        rows->addLayout(row);
    }
    // The central widget replaces the QMainWindow's default empty center, so the four rows become
    // the window's content.
    modelInfoWindow->setCentralWidget(central);
}

// ---- Subdivision Settings ------------------------------------------------------------------

void StrakelApplication::buildSubdivisionWindow()
{
    // The window has one row per setting, each a label in column 0 and its widget in column 1.
    subdivisionWindow = settingsWindow("Subdivision Settings");
    QGridLayout* grid = windowGrid(subdivisionWindow, 11, 2);
    // All four helpers capture grid by reference, and every widget is parented to the grid's
    // central widget, so the window owns the widgets.
    auto label = [&](int row, const char* text) {
        grid->addWidget(new QLabel(text, grid->parentWidget()), row, 0);
    };
    auto spin = [&](int row, const char* text, void (StrakelApplication::*slot)(int)) {
        label(row, text);
        QSpinBox* box = new QSpinBox(grid->parentWidget());
        grid->addWidget(box, row, 1);
        // The connection is made before any value is set, so a later setValue that changes the
        // value reaches the slot; the step spins keep their default 0 and so never call theirs
        // here.
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, slot);
        return box;
    };
    auto combo = [&](int row, const char* text, const QStringList& items,
                     void (StrakelApplication::*slot)(int)) {
        label(row, text);
        QComboBox* box = new QComboBox(grid->parentWidget());
        box->addItems(items);
        grid->addWidget(box, row, 1);
        // activated fires only on user choice, never on setCurrentIndex, so the modifier's own
        // starting modes are assumed to match item 0 of each list.
        connect(box, QOverload<int>::of(&QComboBox::activated), this, slot);
        box->setCurrentIndex(0);
        return box;
    };
    auto check = [&](int row, const char* text, void (StrakelApplication::*slot)(bool)) {
        label(row, text);
        QCheckBox* box = new QCheckBox(grid->parentWidget());
        grid->addWidget(box, row, 1);
        // toggled fires only on a change, so setChecked(false) on a fresh unchecked box calls
        // nothing; that is why each check box gets a direct call below.
        connect(box, &QCheckBox::toggled, this, slot);
        return box;
    };

    // The three step spins are kept as members because acceptSteps compares its spin argument with
    // them to tell which count is being changed.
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
    // Smoothing steps do not change the face count, so this spin skips acceptSteps and stays
    // unnamed.
    spin(6, "Smoothing Steps:", &StrakelApplication::changeSmoothingSteps);

    label(7, "Smoothing Speed:");
    smoothingSpeedEdit = new QLineEdit(grid->parentWidget());
    grid->addWidget(smoothingSpeedEdit, 7, 1);
    connect(smoothingSpeedEdit, &QLineEdit::returnPressed, this,
            &StrakelApplication::changeSmoothingSpeed);
    // setText emits no returnPressed, so the following direct call is what stores the starting
    // speed in the modifier.
    smoothingSpeedEdit->setText("1.0");
    changeSmoothingSpeed();

    QCheckBox* sharpAngles = check(8, "Sharp Angles:", &StrakelApplication::changeSharpAngleMode);
    sharpAngles->setChecked(false);
    // The box starts unchecked, so only this direct call passes the starting state on to the
    // modifier.
    changeSharpAngleMode(false);

    QSpinBox* sharpAngle = spin(9, "Sharp Angle:", &StrakelApplication::changeSharpEdgesAngle);
    // The range first: the toolkit's default maximum 99 would clamp the value.
    sharpAngle->setRange(0, 360);
    sharpAngle->setSingleStep(1);
    // The value moves from 0 to 115, which emits valueChanged and so already calls
    // changeSharpEdgesAngle with 115.
    sharpAngle->setValue(115);

    QCheckBox* largeFaces = check(10, "Large Faces:", &StrakelApplication::changePolygonationMode);
    largeFaces->setChecked(false);
    // As with the sharp angles, an unchanged box emits nothing, so the direct call sets
    // polygonationMode and rebuilds the mesh.
    changePolygonationMode(false);
}

// Physical memory in bytes divided by 1024 gives a face count; for example, 16 GiB of memory
// allows 17179869184 / 1024 = 16777216 faces.
double StrakelApplication::faceLimit()
{
    // A face of the modified mesh costs about a kilobyte over the whole pipeline (the winged-edge
    // records of the built and working meshes, the half-edge model, curvature, flow field and
    // strokes): the limit keeps all of it within the machine's memory.
    const double pages = double(sysconf(_SC_PHYS_PAGES));
    const double pageSize = double(sysconf(_SC_PAGE_SIZE));
    // sysconf reports -1 where a value is unknown, and then 4.0e9 bytes stands in, allowing about
    // 3.9 million faces.
    const double memory = pages > 0 && pageSize > 0 ? pages * pageSize : 4.0e9;
    return memory / 1024.0;
}

bool StrakelApplication::acceptSteps(QSpinBox* spin, int& accepted, int steps)
{
    // Every dividing, adaptive or subdivision step makes at most four faces of one.
    const int total = steps + (spin == dividingStepsSpin ? 0 : dividingStepsAccepted) +
                      (spin == adaptiveStepsSpin ? 0 : adaptiveStepsAccepted) +
                      (spin == subdivisionStepsSpin ? 0 : subdivisionStepsAccepted);
    // For example, 1000 original faces and a total of 7 steps give 1000 * 4^7 = 16384000 faces,
    // which is under the 16 GiB limit, whereas 8 steps give 65536000 and are refused.
    const double faces = double(wingedEdgeGenerator->getNumOriginalFaces()) * std::pow(4.0, total);
    // Lowering a count, or keeping it unchanged, is always accepted even over the limit, so a user
    // can always back out of a large mesh.
    if (steps <= accepted || faces <= faceLimit()) {
        accepted = steps;
        return true;
    }
    if (spin) {
        // The blocker keeps the spin's reset from emitting valueChanged and so re-entering the
        // slot that called acceptSteps.
        const QSignalBlocker quiet(spin);
        spin->setValue(accepted);
    }
    // The message is built after the spin is reset, so the spin already shows the accepted count
    // while the box is open.
    QMessageBox::warning(this, "Error",
                         QString("%1 steps would give the mesh about %2 faces, more than memory "
                                 "holds (%3).")
                             .arg(total)
                             .arg(faces, 0, 'g', 3)
                             .arg(faceLimit(), 0, 'g', 3));
    // The caller returns on false, so neither the modifier's field nor the accepted count changes.
    return false;
}

// Unlike meshTail, this neither renders nor refreshes the counts, so a smoothing change shows on
// the next render the viewer makes.
void StrakelApplication::touchMeshAgain()
{
    meshModifier->touchMesh();
    // Clearing built forces the half-edge model to be rebuilt from the re-modified mesh rather
    // than reused.
    heModelGenerator->built = false;
}

void StrakelApplication::changeAdaptiveSubdivisionSteps(int steps)
{
    STRAKEL_SPY(std::to_string(steps));
    // The accepted count is checked before the modifier's field is written, so a refused value
    // never reaches the mesh.
    if (!acceptSteps(adaptiveStepsSpin, adaptiveStepsAccepted, steps))
        return;
    meshModifier->adaptiveSubdivisionSteps = steps;
    meshTail();
}

void StrakelApplication::changeAdaptiveSubdivisionMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    // Maps combo index to the modifier's mode value, so the second item stores 4.
    const int modes[] = {3, 4};
    // An index outside the table keeps the current mode, but the mesh is still rebuilt.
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
    // The table follows the combo's order, so the third item, index 2, stores mode 2 and the
    // fourth stores mode 1.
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
    // The dividing combo has three items, so index 2 stores mode 2.
    const int modes[] = {3, 4, 2};
    if (index >= 0 && index < 3)
        meshModifier->dividingMode = modes[index];
    meshTail();
}

void StrakelApplication::changeSmoothingSteps(int steps)
{
    STRAKEL_SPY(std::to_string(steps));
    meshModifier->smoothingSteps = steps;
    // The smoothing slots only touch the mesh; no render happens here.
    touchMeshAgain();
}

void StrakelApplication::changeSmoothingSpeed()
{
    STRAKEL_SPY("");
    float speed = asNumber(smoothingSpeedEdit->text());
    // Non-numeric or zero text becomes speed 1, so the field never holds 0 from this slot;
    // negative speeds pass through.
    if (speed == 0.0f)
        speed = 1.0f;
    meshModifier->smoothingSpeed = speed;
    touchMeshAgain();
}

void StrakelApplication::changeSharpEdgesAngle(int angle)
{
    STRAKEL_SPY(std::to_string(angle));
    // The spin's 0 to 360 range keeps the stored angle in that range.
    meshModifier->sharpAngle = float(angle);
    touchMeshAgain();
}

void StrakelApplication::changeSharpAngleMode(bool on)
{
    STRAKEL_SPY(boolText(on));
    // The field takes TRUE or FALSE rather than a C++ bool.
    meshModifier->useSharpAngles = on ? TRUE : FALSE;
    meshTail();
}

void StrakelApplication::changePolygonationMode(bool on)
{
    STRAKEL_SPY(boolText(on));
    meshModifier->polygonationMode = on ? TRUE : FALSE;
    meshTail();
}

// This is shared by every change that can alter the face count: re-modify, rebuild the half-edge
// model, render, then update the counts, which then show the new mesh.
void StrakelApplication::meshTail()
{
    // The mesh is modified anew with the current fields, then the half-edge model follows it.
    meshModifier->touchMesh();
    heModelGenerator->built = false;
    viewer->render();
    updateModelInfo();
}

// ---- Curvature Mode Settings ---------------------------------------------------------------

void StrakelApplication::buildCurvatureWindow()
{
    curvatureWindow = settingsWindow("Curvature Mode Settings");
    // With 13 modes in 7 strips, the first column holds ids 0 to 6 and the second holds 7 to 12.
    QButtonGroup* group = radioGroup(
        curvatureWindow, "Choose Curvature Mode", 7,
        {"Heuristic Curvature", "Min Curvature", "Max Curvature", "Mean Curvature",
         "Gauss Curvature", "Max Absolute Curvature", "Min Absolute Curvature",
         "Min/Max Separately", "Shape Index", "Modified Shape Index",
         "Scaled Modified Shape Index", "Fold Index", "Singularity Index"});
    // idClicked fires only on user clicks, so the programmatic check below calls nothing.
    connect(group, &QButtonGroup::idClicked, this, &StrakelApplication::changeCurvatureMode);
    // The generator's own curvature mode matches the first button: no call.
    group->button(0)->setChecked(true);
}

void StrakelApplication::changeCurvatureMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    // Button id 0 selects generator mode 1 and id 12 selects mode 13, so the mode is always the id
    // plus one.
    if (index >= 0 && index < 13)
        wingedEdgeGenerator->setCurvatureMode(index + 1);
    // The working mesh is reset even when the id is out of range, and then the viewer redraws.
    wingedEdgeGenerator->resetWorkingMesh();
    viewer->render();
}

// ---- Visualization Mode Settings -----------------------------------------------------------

void StrakelApplication::buildVisualizationWindow()
{
    visualizationWindow = settingsWindow("Visualization Mode Settings");
    QButtonGroup* group = radioGroup(
        visualizationWindow, "Choose Visialuzation Mode", 6,
        {"Lines", "Faces", "Colored Faces", "3-Colored Faces", "Curvature Directions", "Nothing"});
    connect(group, &QButtonGroup::idClicked, this, &StrakelApplication::changeVisualizationMode);
    // A programmatic check emits no idClicked, so the next line applies the choice directly.
    group->button(5)->setChecked(true);
    // checkedId is 5 here, "Nothing", which the table below maps to mode 4.
    changeVisualizationMode(group->checkedId());
}

void StrakelApplication::changeVisualizationMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    // Maps button id to generator mode, so id 3, "3-Colored Faces", stores 6 and id 4 stores 7.
    const int modes[] = {1, 2, 3, 6, 7, 4};
    // The mode is read before it is set, so the test below can tell whether the lines mode (table
    // entry 1, button 0) is being left.
    const int previous = wingedEdgeGenerator->visualizationMode.getValue();
    if (index >= 0 && index < 6)
        wingedEdgeGenerator->setVisualizationMode(modes[index]);
    // The lines mode sends the mesh's edges into the line set: leaving or entering it needs a
    // fresh working mesh.
    if (previous == 1 || index == 0)
        wingedEdgeGenerator->resetWorkingMesh();
    // Every mode change redraws, whether or not the working mesh was reset.
    viewer->render();
}

// ---- Line Settings -------------------------------------------------------------------------

void StrakelApplication::buildLineSettingsWindow()
{
    lineSettingsWindow = settingsWindow("Line Settings");
    // Rows 0 to 5 hold the line settings, row 6 a separator, rows 7 to 9 the silhouette, row 10
    // another separator and rows 11 to 13 the streamlines.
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
        // The edit is connected before its text is set, but setText emits no returnPressed, so
        // each edit is followed by its direct call.
        connect(line, &QLineEdit::returnPressed, this, slot);
        line->setText(start);
        return line;
    };

    label(0, "OpenGL Lines only:");
    QHBoxLayout* glRow = new QHBoxLayout;
    glRow->setSpacing(6);
    QCheckBox* glLines = new QCheckBox(parent);
    // The check box and the mode combo share row 0's second cell through a nested layout.
    glRow->addWidget(glLines, 0, Qt::AlignLeft);
    lineModeCombo = new QComboBox(parent);
    lineModeCombo->addItems({"Black", "Thickness", "Density", "Thickness & Density", "Resolution"});
    glRow->addWidget(lineModeCombo);
    grid->addLayout(glRow, 0, 1);
    // Both connections exist before setChecked, so the change to checked emits toggled and runs
    // changeLsGLlines before the direct call runs it again.
    connect(glLines, &QCheckBox::toggled, this, &StrakelApplication::changeLsGLlines);
    connect(lineModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            &StrakelApplication::changeLSlineMode);
    glLines->setChecked(true);
    changeLsGLlines(glLines->isChecked());
    // The stroke shape's own mode matches: no call.
    lineModeCombo->setCurrentIndex(3);

    // Row 1 onward uses the check and edit helpers, each followed by a direct call of its slot
    // with the widget's value.
    QCheckBox* rebalance = check(1, "Rebalance Dots:", &StrakelApplication::changeLsRebalance);
    rebalance->setChecked(true);
    changeLsRebalance(rebalance->isChecked());

    // The member is assigned before the direct call because the slot reads the edit through that
    // member.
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
    // The object name lets the box be found with QObject::findChild by "showStreamlines".
    strokesBox->setObjectName("showStreamlines");
    strokesBox->setChecked(false);
    changeStreamlinerVis(false);
    // The help is set as the tooltip of both expression edits and lists the operators and variable
    // names the expressions may use.
    const char* expressionHelp = "operators\t+, -, *, /, ^, <, >, abs\nbrackets\t()\nnumbers\n"
                                 "variables:\tlight, depth, rim, curvature, iso, taper";
    // This starting thickness expression combines light, rim, iso and taper.
    strokeThicknessEdit = edit(12, "Thickness:", "( light - rim )*iso*(taper*.5 + .5 )",
                               &StrakelApplication::changeStreamlinerThickness);
    strokeThicknessEdit->setToolTip(expressionHelp);
    changeStreamlinerThickness();
    strokeDensityEdit = edit(13, "Density:", "1", &StrakelApplication::changeStreamlinerDensity);
    strokeDensityEdit->setToolTip(expressionHelp);
    changeStreamlinerDensity();
}

// The GL lines, mode, rebalance and width slots only write a field and redraw; the stroke nodes
// are expected to read the new value as the scene is rendered.
void StrakelApplication::changeLsGLlines(bool on)
{
    STRAKEL_SPY(boolText(on));
    strokeShape->glLines = on ? TRUE : FALSE;
    viewer->render();
}

void StrakelApplication::changeLSlineMode(int index)
{
    STRAKEL_SPY(std::to_string(index));
    // Only indexes within the shape's range from M_BLACK to M_RESOLUTION are stored, but the
    // viewer redraws either way.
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
    // Negative numbers and unreadable text both end up as 0, so the width scale is never negative;
    // the three slots below clamp in the same way.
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
    // The amplitude takes the number as it stands, without a floor, so negative text is stored
    // negative.
    thickener->amplitude = asNumber(silhouetteThicknessEdit->text());
    viewer->render();
}

void StrakelApplication::changeStreamlinerVis(bool on)
{
    STRAKEL_SPY(boolText(on));
    streamliner->doComputation = on ? TRUE : FALSE;
    viewer->render();
}

// The engine is parsed here only to report errors, and the node itself receives the text through
// its parserExpression field.
void StrakelApplication::checkExpression(LineSthScalarEngineVz& engine, const QByteArray& text)
{
    // The node compiles the same text on its next traversal and then finds it compiled already,
    // so the messages appear once on the console and once in the box.
    WarningCollector messages;
    // A successful parse returns before any box, so valid expressions stay silent.
    if (engine.Parser(text.constData()))
        return;
    // The warning shows both the rejected text and every message collected during the parse.
    QMessageBox::warning(this, "Error",
                         QString("The expression \"%1\" is not valid:\n%2")
                             .arg(QString::fromLatin1(text), QString::fromLatin1(
                                                                 messages.messages().c_str())));
}

void StrakelApplication::changeStreamlinerThickness()
{
    STRAKEL_SPY("");
    // toLatin1 turns any character outside Latin-1 into '?', so the field and the check both see
    // the same bytes.
    const QByteArray text = strokeThicknessEdit->text().toLatin1();
    // The field is set before the check, so the node holds the new text even when the check
    // reports it invalid.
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

// ---- Streamliner ---------------------------------------------------------------------------

void StrakelApplication::buildStreamlinerWindow()
{
    streamlinerWindow = settingsWindow("Streamliner");
    // Column 0 holds a limit row's check box, column 1 its label and column 2 its edit.
    QGridLayout* grid = windowGrid(streamlinerWindow, 9, 3);
    QWidget* parent = grid->parentWidget();
    // Label in column 1, a line edit reporting every change in column 2.
    auto edit = [&](int row, const char* text, void (StrakelApplication::*slot)(const QString&)) {
        grid->addWidget(new QLabel(text, parent), row, 1);
        QLineEdit* line = new QLineEdit(parent);
        grid->addWidget(line, row, 2);
        // textChanged fires on every keystroke and on setText, so a value slot stores each change
        // at once; the streamliner recomputes only when Apply Changes is pressed.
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
        // The check box goes into column 0, and its toggled signal is connected before setChecked
        // below.
        QCheckBox* box = check(row, stateSlot);
        line = edit(row, text, valueSlot);
        // Checking a fresh box emits toggled, so the state slot runs now with the edit member
        // already assigned, while unchecking emits nothing.
        box->setChecked(on);
        // setText emits textChanged, which runs the value slot and stores the positive magnitude,
        // clearing any sign that the state slot set.
        line->setText(start);
        (this->*valueSlot)(line->text());
        (this->*stateSlot)(box->isChecked());
    };

    // Each edit row is set through setText, whose textChanged already calls the slot; the direct
    // call repeats it with the same text.
    separationEdit = edit(0, "Separation Distance:", &StrakelApplication::changeSSepDistance);
    separationEdit->setText("0.01");
    changeSSepDistance(separationEdit->text());
    probeEdit = edit(1, "Probe Distance:", &StrakelApplication::changeSProbeDistance);
    probeEdit->setText("0.012");
    changeSProbeDistance(probeEdit->text());
    // Sharp edge starts on at 115, so its direct calls leave the field at 115 and the edit
    // enabled.
    limit(2, "Sharp Edge:", true, "115", sharpEdgeEdit, &StrakelApplication::changeSSharpEdgeState,
          &StrakelApplication::changeSSharpEdge);
    // Max bend starts off: the value slot stores 60, then the state slot turns it into -60 and
    // disables the edit.
    limit(3, "Max Bend:", false, "60", maxBendEdit, &StrakelApplication::changeSMaxBendState,
          &StrakelApplication::changeSMaxBend);
    limit(4, "Min Length:", true, ".02", minLengthEdit, &StrakelApplication::changeSMinLengthState,
          &StrakelApplication::changeSMinLength);
    limit(5, "Max Length:", false, ".2", maxLengthEdit, &StrakelApplication::changeSMaxLengthState,
          &StrakelApplication::changeSMaxLength);
    stepSizeEdit = edit(6, "Step Size:", &StrakelApplication::changeSStepSize);
    stepSizeEdit->setText("0.025");
    changeSStepSize(stepSizeEdit->text());

    // Taper and Apply have no check box, so they start at column 1 and column 2.
    grid->addWidget(new QLabel("Taper:", parent), 7, 1);
    QComboBox* taper = new QComboBox(parent);
    taper->addItems({"Disabled", "Spherical Distance", "Planar Distance",
                     "Planar Distance (Average L/R)"});
    grid->addWidget(taper, 7, 2);
    connect(taper, QOverload<int>::of(&QComboBox::activated), this,
            &StrakelApplication::changeSTaper);
    // The streamliner's own taper method matches: no call.
    taper->setCurrentIndex(2);

    // The only button here; the value slots above write fields, but recomputing waits for this
    // button.
    QPushButton* apply = new QPushButton("Apply Changes", parent);
    grid->addWidget(apply, 8, 2);
    connect(apply, &QPushButton::clicked, this, &StrakelApplication::changeStreamliner);
}

void StrakelApplication::changeSSepDistance(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    // The separation distance is kept at a magnitude of at least 0.0005, so "0" or unreadable text
    // stores 0.0005.
    streamliner->seperationDist = magnitudeAtLeast(text, 0.0005f);
}

void StrakelApplication::changeSProbeDistance(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    // The slot reads the edit rather than its argument; both hold the same text when called from
    // the edit's textChanged or the direct call.
    streamliner->probeDist = magnitudeAtLeast(probeEdit->text(), 0.0005f);
}

void StrakelApplication::changeSSharpEdge(const QString& text)
{
    STRAKEL_SPY(text.toStdString());
    // The sharp edge magnitude is at least 1, so "-20" stores 20 and the check box alone decides
    // the sign.
    streamliner->sharpEdge = magnitudeAtLeast(text, 1.0f);
}

namespace {

// A limit that is switched off is stored negative; the edit is usable while it is on.
void setLimitState(SoSFFloat& limit, QLineEdit* edit, bool on)
{
    // The magnitude is taken from the stored value, so toggling never loses the number; for
    // example, a maxBend of 60 turned off becomes -60 and, turned on again, 60.
    const float magnitude = std::fabs(limit.getValue());
    limit = on ? magnitude : -magnitude;
    // While the edit is disabled the user cannot type into it, so the value slot cannot overwrite
    // a negative, switched-off limit.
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
    // Indexes outside the range from TM_NONE to TM_PLANE_AVG are ignored; no render follows, so
    // the taper takes effect on Apply.
    if (index >= SoStreamlinerVz::TM_NONE && index <= SoStreamlinerVz::TM_PLANE_AVG)
        streamliner->taperMethod = index;
}

// Apply Changes marks the streamliner as stale and redraws, so every stored field is used at once
// on the next traversal.
void StrakelApplication::changeStreamliner()
{
    STRAKEL_SPY("");
    streamliner->computed = false;
    viewer->render();
}

// ---- FlowField -----------------------------------------------------------------------------

void StrakelApplication::buildFlowFieldWindow()
{
    flowFieldWindow = settingsWindow("FlowField");
    // Row 0 holds the show toggle, row 2 the selection controls, row 3 the tolerance, and rows 5
    // to 9 the buttons acting on the flow field.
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
    // The show row spans all three columns, so the nested layout controls its own spacing.
    grid->addLayout(showRow, 0, 0, 1, 3);
    connect(show, &QCheckBox::toggled, this, &StrakelApplication::changeFlowfieldVis);
    // The box changes to checked, which emits toggled, so changeFlowfieldVis runs here and then
    // again through the direct call.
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
    // The radius is read only when Select is pressed, so no slot follows this setText.
    radiusEdit->setText(".04");

    grid->addWidget(new QLabel("Tolerance:", parent), 3, 0);
    toleranceSlider = new QSlider(Qt::Horizontal, parent);
    // A range of 0 to 1000 with the value at 500 gives a starting tolerance fraction of 0.5.
    toleranceSlider->setRange(0, 1000);
    toleranceSlider->setPageStep(100);
    toleranceSlider->setValue(500);
    toleranceSlider->setTickPosition(QSlider::NoTicks);
    grid->addWidget(toleranceSlider, 3, 1, 1, 2);
    // sliderMoved fires only while the handle is dragged, so page steps and keys move the value
    // without retuning the tolerance; Select still reads the new position.
    connect(toleranceSlider, &QSlider::sliderMoved, this,
            &StrakelApplication::changeFlowfieldTolerance);
    selectionCombo->setCurrentIndex(0);
    // setCurrentIndex emits no activated, so this direct call disables both the radius and the
    // tolerance to match "All".
    changeFlowfieldMode(0);

    addSeparator(grid, 4, parent);

    // Reset Flow, Relax and Unify take no parameter, so they span the row; Optimize and Rotate
    // read the line edit beside them.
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

// For example, a position of 250 divided by the maximum of 1000 gives 0.25.
float StrakelApplication::toleranceFraction() const
{
    // The slider's position, which is its value except while it is dragged: the toolkit reports a
    // move before the value follows.
    return float(toleranceSlider->sliderPosition()) / float(toleranceSlider->maximum());
}

// An empty triangle list means no half-edge model is built yet, and every flow field action below
// then returns without calling the field or redrawing.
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
    // Modes 2 to 4, the two tensions and the shape index, enable the slider, while "All" and
    // "Inverse" disable it.
    toleranceSlider->setEnabled(mode >= 2);
}

void StrakelApplication::changeFlowfieldSelect()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    // The mode is read from the combo when the button is pressed, not from the last activated
    // signal.
    const int mode = selectionCombo->currentIndex();
    // The index is -1 only when the combo is empty, and then nothing is selected, though the
    // viewer still redraws.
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
    // Only the tolerance fraction is passed here, with no model or radius; the flow field applies
    // it to its current state.
    flowFieldGenerator->flowField.tolerance(toleranceFraction());
    viewer->render();
}

void StrakelApplication::changeFlowfieldReset()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    // Reset rebuilds the field from the model and the curvature, so it discards earlier
    // selections, optimizing and rotating.
    flowFieldGenerator->flowField.reset(heModelGenerator->model, curvatureGenerator->curvature);
    viewer->render();
}

void StrakelApplication::changeFlowfieldOptimize()
{
    STRAKEL_SPY("");
    if (!haveModel())
        return;
    // Text that is not a number gives a cost of 0, the same as the edit's starting "0.0".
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
    // The angle is passed as the number typed; text that is not a number gives 0.
    flowFieldGenerator->flowField.rotate(heModelGenerator->model, asNumber(angleEdit->text()));
    viewer->render();
}
