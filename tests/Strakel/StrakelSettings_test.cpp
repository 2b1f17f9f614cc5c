// The settings windows of the running program: their widgets and starting values, the calls that
// construction makes, what each widget does to the scene, and the effect on a loaded model.
#include "StrakelApplication.h"
#include "StrakelDriver.h"

#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineThickener.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoLineDensifierVz.h"
#include "strokes/SoLineSettingsVz.h"
#include "strokes/SoLineShapeVz.h"
#include "strokes/SoLineThickenerVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The settings window with the caption.
QMainWindow* settingsWindow(StrakelApplication* window, const char* caption)
{
    // Searches every QMainWindow below the main window and returns the first whose title equals
    // the caption exactly, or null when none does; the settings windows are found this way whether
    // they are shown or hidden.
    for (QMainWindow* child : window->findChildren<QMainWindow*>())
        if (child->windowTitle() == caption)
            return child;
    return nullptr;
}

// Shows the settings window with the caption through its menu item and returns it.
QMainWindow* openWindow(StrakelApplication* window, const char* caption)
{
    // Maps each caption to the menu path of the item that shows its window. The ampersands are the
    // mnemonic markers of the menu texts and must be written as the menus carry them, or findItem
    // does not match.
    const std::pair<const char*, std::vector<std::string>> items[] = {
        {"Model Information", {"&Model Options", "&Model Information ..."}},
        {"Subdivision Settings", {"&Model Options", "Sub&division ..."}},
        {"Curvature Mode Settings", {"&Model Options", "&Curvature Modes ..."}},
        {"Visualization Mode Settings", {"View &Options", "&Property Visualization ..."}},
        {"Line Settings", {"View &Options", "Line Settings ..."}},
        {"Streamliner", {"View &Options", "Streamliner ..."}},
        {"FlowField", {"View &Options", "Flow-Field ..."}},
    };
    // A caption that is not in the table triggers nothing; it still reaches the lookup below,
    // where the visibility expectation then fails.
    for (const auto& item : items)
        if (std::string(item.first) == caption) {
            QAction* action = findItem(window, item.second);
            // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a function
            // that returns void, and this helper returns the window.
            EXPECT_NE(action, nullptr) << caption;
            if (action)
                action->trigger();
        }
    // Looked up after the trigger, so the result is the window that the menu item acted on. It may
    // be null, and callers that go on to use it rely on the expectation above to report why.
    QMainWindow* settings = settingsWindow(window, caption);
    EXPECT_TRUE(settings && settings->isVisible()) << caption;
    return settings;
}

// Null when the window, its central widget or a grid layout is missing; qobject_cast gives null
// for a layout of another kind, so a box or group layout here also yields null.
QGridLayout* gridOf(QMainWindow* window)
{
    return window && window->centralWidget()
               ? qobject_cast<QGridLayout*>(window->centralWidget()->layout())
               : nullptr;
}

// The widget in a grid cell (null for none or a layout).
template <class T = QWidget>
T* cell(QGridLayout* grid, int row, int column)
{
    // An empty cell gives a null item. A cell that holds a layout gives a null widget(), and a
    // widget of another type fails the cast, so every such case returns null. The default QWidget
    // type lets isSeparator take any widget.
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? qobject_cast<T*>(item->widget()) : nullptr;
}

std::string labelText(QGridLayout* grid, int row, int column)
{
    // Returns a readable marker instead of dereferencing null, so a missing label shows up as a
    // text mismatch in the expectation rather than as a crash.
    QLabel* label = cell<QLabel>(grid, row, column);
    return label ? label->text().toStdString() : std::string("(no label)");
}

// The widgets of a layout in a grid cell, in order.
template <class T>
T* inCellLayout(QGridLayout* grid, int row, int column, int index = 0)
{
    // Only widgets of type T are counted. For example, index 1 with T = QCheckBox returns the
    // second check box in the cell's layout and skips any labels or edits in between. Spacers have
    // no widget and fail the cast. Layouts nested inside the cell's layout are not searched.
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    QLayout* layout = item ? item->layout() : nullptr;
    int seen = 0;
    for (int i = 0; layout && i < layout->count(); ++i)
        if (T* widget = qobject_cast<T*>(layout->itemAt(i)->widget()))
            if (seen++ == index)
                return widget;
    return nullptr;
}

// A null combo box gives an empty list, so the comparison fails with a printed difference instead
// of crashing.
std::vector<std::string> itemsOf(QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

bool isSeparator(QWidget* widget)
{
    // QLabel derives from QFrame and can carry a frame shape of its own, so labels are excluded
    // first. Only a sunken horizontal line counts as a separator.
    QFrame* frame = qobject_cast<QFrame*>(widget);
    return frame && !qobject_cast<QLabel*>(frame) && frame->frameShape() == QFrame::HLine &&
           frame->frameShadow() == QFrame::Sunken;
}

// Types text into a line edit as a user would, replacing what it held; with return when asked.
void typeInto(QLineEdit* edit, const char* text, bool pressReturn)
{
    // In this void helper, a failed ASSERT returns from the helper only; the calling test goes on
    // to its next step.
    ASSERT_NE(edit, nullptr);
    // Select all, then Delete, empties the edit through the keyboard, so the edit sends the same
    // editing signals as for a user. keyClicks then types the text one character at a time.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // Only the Line Settings edits are pressed with return: their values reach the scene on return
    // alone. The Streamliner edits take effect while the text is being typed.
    if (pressReturn)
        QTest::keyClick(edit, Qt::Key_Return);
}

// Chooses a combo box item with the keyboard, which reports each step as a user's choice.
void chooseItem(QComboBox* combo, int index)
{
    // Each arrow key moves one item, so every index between the old one and the target is chosen
    // on the way. From 0 to 3, for example, the combo box reports 1, 2 and 3 in turn. Only the
    // state after the last step is checked by the callers.
    ASSERT_NE(combo, nullptr);
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Compared exactly with both expression tooltips. A tab separates each heading from its content,
// and newlines separate the rows.
const char* const expressionHelp = "operators\t+, -, *, /, ^, <, >, abs\nbrackets\t()\nnumbers\n"
                                   "variables:\tlight, depth, rim, curvature, iso, taper";

// Grey pixels darker than the threshold: black lines and blended grey strokes, not the green
// flow-field lines.
int greyPixels(const QImage& image, int threshold)
{
    // A pixel counts when its three channels differ by less than 12 and its qGray luminance, (11r
    // + 16g + 5b) / 32, is below the threshold.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // For example, (100, 104, 98) is grey with a luminance of 101, so it is counted at 245
            // but not at 80. A green such as (0, 160, 0) fails the red–green test, so flow-field
            // lines never count.
            const bool grey = std::abs(qRed(p) - qGreen(p)) < 12 && std::abs(qGreen(p) - qBlue(p)) < 12;
            if (grey && qGray(p) < threshold)
                ++count;
        }
    return count;
}

// The four counts of the Model Information window: objects, faces, edges, vertices.
std::vector<std::string> modelInformation(StrakelApplication* window)
{
    // The window's central layout holds one row layout per count. Item 1 of each row is the value
    // label, and item 0 is its caption.
    std::vector<std::string> counts;
    QMainWindow* info = settingsWindow(window, "Model Information");
    // With no window or layout the result is empty. A row without a value label gives the marker,
    // so the list keeps one entry per row.
    QLayout* rows = info && info->centralWidget() ? info->centralWidget()->layout() : nullptr;
    for (int i = 0; rows && i < rows->count(); ++i) {
        QLayout* row = rows->itemAt(i)->layout();
        QLabel* value = row && row->count() > 1 ? qobject_cast<QLabel*>(row->itemAt(1)->widget())
                                                : nullptr;
        // The labels are read whether or not the window is shown, so callers need not open it
        // first.
        counts.push_back(value ? value->text().toStdString() : "(no label)");
    }
    return counts;
}

} // namespace

// Every settings window exists from start-up, is parented to the main window, is a separate
// top-level window and stays hidden until its menu item is triggered. openWindow returning the
// same object shows that the menus show the existing windows and do not build new ones.
TEST(StrakelSettingsRender, EachWindowShowsItsWidgetsTextsRangesAndStartValues)
{
    runStrakel({}, [](StrakelApplication* window) {
        const char* captions[] = {"Model Information", "Subdivision Settings",
                                  "Curvature Mode Settings", "Visualization Mode Settings",
                                  "Line Settings", "Streamliner", "FlowField"};
        for (const char* caption : captions) {
            QMainWindow* settings = settingsWindow(window, caption);
            ASSERT_NE(settings, nullptr) << caption;
            EXPECT_EQ(settings->parentWidget(), window) << caption;
            EXPECT_TRUE(settings->windowFlags() & Qt::Window) << caption;
            EXPECT_FALSE(settings->isVisible()) << caption;
            EXPECT_EQ(openWindow(window, caption), settings);
        }

        // Model Information: four rows of caption and count.
        {
            // The window's central widget holds a vertical list of horizontal rows, each a caption
            // label followed by its count.
            QWidget* central = settingsWindow(window, "Model Information")->centralWidget();
            ASSERT_NE(qobject_cast<QVBoxLayout*>(central->layout()), nullptr);
            std::vector<std::string> texts;
            for (int i = 0; i < central->layout()->count(); ++i) {
                QLayout* row = central->layout()->itemAt(i)->layout();
                ASSERT_NE(qobject_cast<QHBoxLayout*>(row), nullptr);
                for (int j = 0; j < row->count(); ++j)
                    texts.push_back(qobject_cast<QLabel*>(row->itemAt(j)->widget())->text().toStdString());
            }
            // With no model loaded, every count reads zero.
            const std::vector<std::string> expected = {"Objects: ", "0", "Faces: ", "0",
                                                       "Edges: ", "0", "Vertices: ", "0"};
            EXPECT_EQ(texts, expected);
        }

        // Subdivision Settings: labels, widgets, ranges and starting values row by row.
        {
            QGridLayout* grid = gridOf(settingsWindow(window, "Subdivision Settings"));
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));
            const char* labels[] = {"Dividing Steps:", "Dividing Algorithm:",
                                    "Adaptive Subdivision Steps:", "Adaptive Subdivision Algorithm:",
                                    "Regular Subdivision Steps:", "Regular Subdivision Algorithm:",
                                    "Smoothing Steps:", "Smoothing Speed:", "Sharp Angles:",
                                    "Sharp Angle:", "Large Faces:"};
            // The caption of each of the eleven rows is in column 0, and its widget is in column
            // 1.
            for (int row = 0; row < 11; ++row)
                EXPECT_EQ(labelText(grid, row, 0), labels[row]) << row;
            struct Spin {
                int row, minimum, maximum, value;
            };
            // The four step counts range from 0 to 99 and start at 0. The sharp angle in row 9
            // ranges to 360 and starts at 115, the sharpAngle that the scene's SoModifyWingedEdge
            // holds.
            for (const Spin& s : {Spin{0, 0, 99, 0}, Spin{2, 0, 99, 0}, Spin{4, 0, 99, 0},
                                  Spin{6, 0, 99, 0}, Spin{9, 0, 360, 115}}) {
                QSpinBox* spin = cell<QSpinBox>(grid, s.row, 1);
                ASSERT_NE(spin, nullptr) << s.row;
                EXPECT_EQ(spin->minimum(), s.minimum) << s.row;
                EXPECT_EQ(spin->maximum(), s.maximum) << s.row;
                EXPECT_EQ(spin->singleStep(), 1) << s.row;
                EXPECT_EQ(spin->value(), s.value) << s.row;
            }
            // The three algorithm boxes offer different lists: three items for dividing, two for
            // adaptive and four for regular subdivision.
            const std::vector<std::string> three = {"Loop", "Modified Butterfly", "Catmull-Clark"};
            const std::vector<std::string> two = {"Loop", "Modified Butterfly"};
            const std::vector<std::string> four = {"Loop", "Modified Butterfly", "Catmull-Clark",
                                                   "Doo-Sabin"};
            EXPECT_EQ(itemsOf(cell<QComboBox>(grid, 1, 1)), three);
            EXPECT_EQ(itemsOf(cell<QComboBox>(grid, 3, 1)), two);
            EXPECT_EQ(itemsOf(cell<QComboBox>(grid, 5, 1)), four);
            for (int row : {1, 3, 5}) {
                EXPECT_EQ(cell<QComboBox>(grid, row, 1)->currentIndex(), 0) << row;
                EXPECT_FALSE(cell<QComboBox>(grid, row, 1)->isEditable()) << row;
            }
            // Row 7 is the smoothing-speed edit, which starts with the text "1.0". Rows 8 and 10
            // are the sharp-angle and large-face check boxes, both unchecked.
            ASSERT_NE(cell<QLineEdit>(grid, 7, 1), nullptr);
            EXPECT_EQ(cell<QLineEdit>(grid, 7, 1)->text().toStdString(), "1.0");
            for (int row : {8, 10}) {
                ASSERT_NE(cell<QCheckBox>(grid, row, 1), nullptr) << row;
                EXPECT_FALSE(cell<QCheckBox>(grid, row, 1)->isChecked()) << row;
            }
        }

        // The two mode windows: their groups, rows and the selected button.
        struct Group {
            // caption finds the window, title is the group box's title, strips is the number of
            // grid rows the buttons fill, buttons lists the texts by button id, and selected is
            // the id checked at start.
            const char* caption;
            const char* title;
            int strips;
            std::vector<std::string> buttons;
            int selected;
        };
        const Group groups[] = {
            {"Curvature Mode Settings", "Choose Curvature Mode", 7,
             {"Heuristic Curvature", "Min Curvature", "Max Curvature", "Mean Curvature",
              "Gauss Curvature", "Max Absolute Curvature", "Min Absolute Curvature",
              "Min/Max Separately", "Shape Index", "Modified Shape Index",
              "Scaled Modified Shape Index", "Fold Index", "Singularity Index"},
             0},
            {"Visualization Mode Settings", "Choose Visialuzation Mode", 6,
             {"Lines", "Faces", "Colored Faces", "3-Colored Faces", "Curvature Directions",
              "Nothing"},
             5},
        };
        for (const Group& g : groups) {
            QGroupBox* box = qobject_cast<QGroupBox*>(settingsWindow(window, g.caption)->centralWidget());
            ASSERT_NE(box, nullptr) << g.caption;
            EXPECT_EQ(box->title().toStdString(), g.title);
            QButtonGroup* group = box->findChild<QButtonGroup*>();
            ASSERT_NE(group, nullptr);
            // Asserted before the loop, because button(id) returns null for an id the group does
            // not hold, and the ids are expected to run from 0 up to the count minus 1.
            ASSERT_EQ(group->buttons().size(), int(g.buttons.size()));
            QGridLayout* grid = qobject_cast<QGridLayout*>(box->layout());
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->rowCount(), g.strips) << g.caption;
            for (int id = 0; id < int(g.buttons.size()); ++id) {
                QAbstractButton* button = group->button(id);
                ASSERT_NE(qobject_cast<QRadioButton*>(button), nullptr) << id;
                EXPECT_EQ(button->text().toStdString(), g.buttons[size_t(id)]);
                // The buttons fill the grid column by column. For example, curvature id 9,
                // "Modified Shape Index", with 7 strips, sits in row 9 % 7 = 2 and column 9 / 7 =
                // 1. All six visualization buttons fit in column 0.
                EXPECT_EQ(cell<QRadioButton>(grid, id % g.strips, id / g.strips), button) << id;
            }
            // Visualization starts at id 5, "Nothing", and curvature starts at id 0.
            EXPECT_EQ(group->checkedId(), g.selected) << g.caption;
        }

        // Line Settings.
        {
            QGridLayout* grid = gridOf(settingsWindow(window, "Line Settings"));
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));
            // Fourteen rows, two of which are separators; their empty caption entries are skipped
            // by the label check.
            EXPECT_EQ(grid->rowCount(), 14);
            const char* labels[] = {"OpenGL Lines only:", "Rebalance Dots:", "Line Width Scale:",
                                    "Max Line Width:", "Min Distance:", "Max Distance:", "",
                                    "Show Silhouette:", "Thickness:", "Sharp Angle:", "",
                                    "Show Streamlines:", "Thickness:", "Density:"};
            for (int row = 0; row < 14; ++row) {
                // An empty caption marks a separator row, whose column 0 holds a line rather than
                // a label.
                if (*labels[row]) {
                    EXPECT_EQ(labelText(grid, row, 0), labels[row]) << row;
                }
            }
            EXPECT_TRUE(isSeparator(cell(grid, 6, 0)));
            EXPECT_TRUE(isSeparator(cell(grid, 10, 0)));
            // Row 0, column 1 holds a layout with the GL-lines check box and the line-mode combo
            // box. Both are found in it by type.
            QCheckBox* glLines = inCellLayout<QCheckBox>(grid, 0, 1);
            ASSERT_NE(glLines, nullptr);
            EXPECT_TRUE(glLines->text().isEmpty());
            EXPECT_TRUE(glLines->isChecked());
            const std::vector<std::string> modes = {"Black", "Thickness", "Density",
                                                    "Thickness & Density", "Resolution"};
            EXPECT_EQ(itemsOf(inCellLayout<QComboBox>(grid, 0, 1)), modes);
            // Index 3, "Thickness & Density", is the mode that the scene's SoLineShapeVz starts
            // with, M_THICK_DENS.
            EXPECT_EQ(inCellLayout<QComboBox>(grid, 0, 1)->currentIndex(), 3);
            // Each pair is a row and whether its box starts checked: rebalance, show silhouette
            // and show streamlines.
            const std::pair<int, bool> boxes[] = {{1, true}, {7, true}, {11, false}};
            for (const auto& b : boxes) {
                ASSERT_NE(cell<QCheckBox>(grid, b.first, 1), nullptr) << b.first;
                EXPECT_EQ(cell<QCheckBox>(grid, b.first, 1)->isChecked(), b.second) << b.first;
            }
            // Rows 12 and 13 are the streamline thickness and density expressions, the same
            // strings the parser fields of the scene hold.
            const std::pair<int, const char*> edits[] = {
                {2, "2"}, {3, "32"}, {4, "2"}, {5, "100"}, {8, "1"},
                {12, "( light - rim )*iso*(taper*.5 + .5 )"}, {13, "1"}};
            for (const auto& e : edits) {
                ASSERT_NE(cell<QLineEdit>(grid, e.first, 1), nullptr) << e.first;
                EXPECT_EQ(cell<QLineEdit>(grid, e.first, 1)->text().toStdString(), e.second);
            }
            EXPECT_EQ(cell<QLineEdit>(grid, 12, 1)->toolTip().toStdString(), expressionHelp);
            EXPECT_EQ(cell<QLineEdit>(grid, 13, 1)->toolTip().toStdString(), expressionHelp);
            // The silhouette sharp angle starts at 30, the sharpEdgesAngle of
            // SoGenerateSilhouette.
            QSpinBox* angle = cell<QSpinBox>(grid, 9, 1);
            ASSERT_NE(angle, nullptr);
            EXPECT_EQ(angle->maximum(), 360);
            EXPECT_EQ(angle->value(), 30);
        }

        // Streamliner: checked Sharp Edge and Min Length, unchecked Max Bend and Max Length with
        // their edits disabled.
        {
            // Column 0 holds an optional state check box, column 1 the caption and column 2 the
            // edit.
            QGridLayout* grid = gridOf(settingsWindow(window, "Streamliner"));
            ASSERT_NE(grid, nullptr);
            struct Row {
                const char* label;
                const char* text;
                int box; // -1 none, else whether checked
            };
            // The edits show magnitudes, while the scene holds maxBend -60 and maxLength -0.2. The
            // unchecked state box stands for the negative sign, as the state-box clicks in the
            // next test show.
            const Row rows[] = {{"Separation Distance:", "0.01", -1}, {"Probe Distance:", "0.012", -1},
                                {"Sharp Edge:", "115", 1},            {"Max Bend:", "60", 0},
                                {"Min Length:", ".02", 1},            {"Max Length:", ".2", 0},
                                {"Step Size:", "0.025", -1}};
            for (int row = 0; row < 7; ++row) {
                const Row& r = rows[row];
                EXPECT_EQ(labelText(grid, row, 1), r.label);
                QLineEdit* edit = cell<QLineEdit>(grid, row, 2);
                ASSERT_NE(edit, nullptr) << r.label;
                EXPECT_EQ(edit->text().toStdString(), r.text);
                QCheckBox* box = cell<QCheckBox>(grid, row, 0);
                // A box exists exactly for the rows that list one.
                EXPECT_EQ(box != nullptr, r.box >= 0) << r.label;
                if (box) {
                    EXPECT_TRUE(box->text().isEmpty());
                    EXPECT_EQ(box->isChecked(), r.box == 1) << r.label;
                }
                // r.box != 0 covers both rows without a box (-1) and checked rows (1): only an
                // unchecked box disables its edit.
                EXPECT_EQ(edit->isEnabled(), r.box != 0) << r.label;
            }
            EXPECT_EQ(labelText(grid, 7, 1), "Taper:");
            const std::vector<std::string> tapers = {"Disabled", "Spherical Distance",
                                                     "Planar Distance",
                                                     "Planar Distance (Average L/R)"};
            EXPECT_EQ(itemsOf(cell<QComboBox>(grid, 7, 2)), tapers);
            // Index 2, "Planar Distance", matches the streamliner's starting taperMethod,
            // TM_PLANE.
            EXPECT_EQ(cell<QComboBox>(grid, 7, 2)->currentIndex(), 2);
            ASSERT_NE(cell<QPushButton>(grid, 8, 2), nullptr);
            EXPECT_EQ(cell<QPushButton>(grid, 8, 2)->text().toStdString(), "Apply Changes");
        }

        // Flow-Field: the radius edit and the slider disabled until a mode reads them.
        {
            QGridLayout* grid = gridOf(settingsWindow(window, "FlowField"));
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->rowCount(), 10);
            // Row 0 holds a layout with the caption label and the check box. Row 2 below holds the
            // selection combo box, the radius label and edit, and the Select button, each taken as
            // the first of its type.
            EXPECT_EQ(inCellLayout<QLabel>(grid, 0, 0)->text().toStdString(), "Show Flow-Field:");
            EXPECT_TRUE(inCellLayout<QCheckBox>(grid, 0, 0)->isChecked());
            EXPECT_TRUE(isSeparator(cell(grid, 1, 0)));
            EXPECT_TRUE(isSeparator(cell(grid, 4, 0)));
            QComboBox* selection = inCellLayout<QComboBox>(grid, 2, 0);
            const std::vector<std::string> modes = {"All", "Inverse", "Tension (Geodesic)",
                                                    "Tension (Neighbours)", "Shape Index"};
            EXPECT_EQ(itemsOf(selection), modes);
            EXPECT_EQ(selection->currentIndex(), 0);
            EXPECT_EQ(inCellLayout<QLabel>(grid, 2, 0)->text().toStdString(), "Radius:");
            QLineEdit* radius = inCellLayout<QLineEdit>(grid, 2, 0);
            EXPECT_EQ(radius->text().toStdString(), ".04");
            EXPECT_EQ(inCellLayout<QPushButton>(grid, 2, 0)->text().toStdString(), "Select");
            EXPECT_EQ(labelText(grid, 3, 0), "Tolerance:");
            // Ranges from 0 to 1000 and starts in the middle at 500. The value is read as the
            // selection tolerance.
            QSlider* slider = cell<QSlider>(grid, 3, 1);
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->orientation(), Qt::Horizontal);
            EXPECT_EQ(slider->minimum(), 0);
            EXPECT_EQ(slider->maximum(), 1000);
            EXPECT_EQ(slider->pageStep(), 100);
            EXPECT_EQ(slider->value(), 500);
            EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
            EXPECT_EQ(cell<QPushButton>(grid, 5, 0)->text().toStdString(), "Reset Flow");
            EXPECT_EQ(labelText(grid, 6, 0), "Cost:");
            EXPECT_EQ(cell<QLineEdit>(grid, 6, 1)->text().toStdString(), "0.0");
            EXPECT_EQ(cell<QPushButton>(grid, 6, 2)->text().toStdString(), "Optimize");
            EXPECT_EQ(cell<QPushButton>(grid, 7, 0)->text().toStdString(), "Relax");
            EXPECT_EQ(cell<QPushButton>(grid, 8, 0)->text().toStdString(), "Unify");
            EXPECT_EQ(labelText(grid, 9, 0), "Angle:");
            EXPECT_EQ(cell<QLineEdit>(grid, 9, 1)->text().toStdString(), "0");
            EXPECT_EQ(cell<QPushButton>(grid, 9, 2)->text().toStdString(), "Rotate");

            // Each mode enables what it reads.
            struct Mode {
                // For each selection index, whether the radius edit and the tolerance slider are
                // enabled. "Tension (Geodesic)" reads both, "Tension (Neighbours)" and "Shape
                // Index" read only the slider, and "All" and "Inverse" read neither.
                int index;
                bool radius, slider;
            };
            // The order 0, 2, 4, 1, 3 reaches each mode from a different neighbour. chooseItem
            // also passes through the indices in between, so only the state after the final step
            // is checked.
            for (const Mode& m : {Mode{0, false, false}, Mode{2, true, true}, Mode{4, false, true},
                                  Mode{1, false, false}, Mode{3, false, true}}) {
                chooseItem(selection, m.index);
                EXPECT_EQ(radius->isEnabled(), m.radius) << m.index;
                EXPECT_EQ(slider->isEnabled(), m.slider) << m.index;
            }
        }

        // Closing a window only hides it.
        QMainWindow* lines = settingsWindow(window, "Line Settings");
        // The window stays a child of the main window and is the same object afterwards, so its
        // widgets keep their values for the next time it is shown.
        lines->close();
        EXPECT_FALSE(lines->isVisible());
        EXPECT_EQ(settingsWindow(window, "Line Settings"), lines);
    });
}

TEST(StrakelSettingsRender, ConstructionMakesTheStartUpCallsAndLeavesTheStartValues)
{
    // The hook is set before runStrakel, so it records the slot calls made while the window is
    // being built.
    std::vector<std::string> calls;
    // Each entry is the slot's name with its argument in parentheses; the argument is empty for
    // slots that take none.
    StrakelApplication::slotSpy = [&calls](const char* slot, const std::string& argument) {
        calls.push_back(std::string(slot) + "(" + argument + ")");
    };
    std::vector<std::string> atStart;
    runStrakel({}, [&calls, &atStart](StrakelApplication* window) {
        // A copy taken as soon as the window is ready, before this test acts. The comparison is
        // made after runStrakel returns.
        atStart = calls;
        SoSeparator* root = window->getSceneRoot();
        SoGenerateWingedEdge* generator = findNode<SoGenerateWingedEdge>(root);
        // The scene holds 4 while the checked visualization button is 5, because button 5 maps to
        // mode 4, as the mode-window clicks in the next test show.
        EXPECT_EQ(generator->visualizationMode.getValue(), 4);
        // Curvature mode 1 belongs to button 0: the mode is the button id plus one.
        EXPECT_EQ(generator->curvatureMode.getValue(), 1);
        SoGenerateSilhouette* silhouette = findNode<SoGenerateSilhouette>(root);
        EXPECT_TRUE(silhouette->doComputation.getValue());
        EXPECT_EQ(silhouette->sharpEdgesAngle.getValue(), 30.0f);
        EXPECT_EQ(findNode<SoLineThickener>(root)->amplitude.getValue(), 1.0f);
        SoStreamlinerVz* s = findNode<SoStreamlinerVz>(root);
        EXPECT_FALSE(s->doComputation.getValue());
        EXPECT_FLOAT_EQ(s->seperationDist.getValue(), 0.01f);
        EXPECT_FLOAT_EQ(s->probeDist.getValue(), 0.012f);
        EXPECT_FLOAT_EQ(s->sharpEdge.getValue(), 115.0f);
        // The negative value is how an unchecked Max Bend box keeps its magnitude of 60.
        EXPECT_FLOAT_EQ(s->maxBend.getValue(), -60.0f);
        EXPECT_FLOAT_EQ(s->minLength.getValue(), 0.02f);
        EXPECT_FLOAT_EQ(s->maxLength.getValue(), -0.2f);
        EXPECT_FLOAT_EQ(s->stepSize.getValue(), 0.025f);
        // TM_PLANE matches taper combo index 2.
        EXPECT_EQ(s->taperMethod.getValue(), int(SoStreamlinerVz::TM_PLANE));
        EXPECT_EQ(std::string(findNode<SoLineThickenerVz>(root)->parserExpression.getValue().getString()),
                  "( light - rim )*iso*(taper*.5 + .5 )");
        EXPECT_EQ(std::string(findNode<SoLineDensifierVz>(root)->parserExpression.getValue().getString()),
                  "1");
        SoLineSettingsVz* settings = findNode<SoLineSettingsVz>(root);
        EXPECT_TRUE(settings->rebalance.getValue());
        EXPECT_EQ(settings->lineWidth.getValue(), 2.0f);
        EXPECT_EQ(settings->maxWidth.getValue(), 32.0f);
        EXPECT_EQ(settings->minDistance.getValue(), 2.0f);
        EXPECT_EQ(settings->maxDistance.getValue(), 100.0f);
        SoLineShapeVz* shape = findNode<SoLineShapeVz>(root);
        EXPECT_TRUE(shape->glLines.getValue());
        EXPECT_EQ(shape->mode.getValue(), int(SoLineShapeVz::M_THICK_DENS));
        EXPECT_TRUE(findNode<SoFlowFieldVz>(root)->sendLines.getValue());
    });
    // The lambda holds a reference to this test's local vector, so the hook is cleared before that
    // vector goes out of scope.
    StrakelApplication::slotSpy = nullptr;

    // Each widget's signal as the toolkit sends it when its starting value is set, then the
    // direct calls; combo boxes and button groups set in code call nothing.
    const std::vector<std::string> expected = {
        // Subdivision Settings
        "changeSmoothingSpeed()", "changeSharpAngleMode(FALSE)", "changeSharpEdgesAngle(115)",
        "changePolygonationMode(FALSE)",
        // Visualization Mode Settings
        "changeVisualizationMode(5)",
        // Line Settings
        "changeLsGLlines(TRUE)", "changeLsGLlines(TRUE)", "changeLsRebalance(TRUE)",
        "changeLsRebalance(TRUE)", "changeLsLineWidth()", "changeLsMaxLineWidth()",
        "changeLsMinDistance()", "changeLsMaxDistance()", "changeSilhouetteVis(TRUE)",
        "changeSilhouetteVis(TRUE)", "changeSilhouetteThickness()",
        "changeSilhouetteSharpAngle(30)", "changeSilhouetteSharpAngle(30)",
        "changeStreamlinerVis(FALSE)", "changeStreamlinerThickness()",
        "changeStreamlinerDensity()",
        // Streamliner
        "changeSSepDistance(0.01)", "changeSSepDistance(0.01)", "changeSProbeDistance(0.012)",
        "changeSProbeDistance(0.012)", "changeSSharpEdgeState(TRUE)", "changeSSharpEdge(115)",
        "changeSSharpEdge(115)", "changeSSharpEdgeState(TRUE)", "changeSMaxBend(60)",
        "changeSMaxBend(60)", "changeSMaxBendState(FALSE)", "changeSMinLengthState(TRUE)",
        "changeSMinLength(.02)", "changeSMinLength(.02)", "changeSMinLengthState(TRUE)",
        "changeSMaxLength(.2)", "changeSMaxLength(.2)", "changeSMaxLengthState(FALSE)",
        "changeSStepSize(0.025)", "changeSStepSize(0.025)",
        // Flow-Field
        "changeFlowfieldVis(TRUE)", "changeFlowfieldVis(TRUE)", "changeFlowfieldMode(0)"};
    // Vectors compare both order and count, so a repeated call or a change in the order of
    // construction fails this.
    EXPECT_EQ(atStart, expected);
}

// Each widget writes its field; the typed table checks how every edit parses, floors and signs its
// value.
TEST(StrakelSettingsRender, WidgetActionsSetTheFieldsWithTheirFloorsAndSigns)
{
    runStrakel({}, [](StrakelApplication* window) {
        SoSeparator* root = window->getSceneRoot();
        SoLineSettingsVz* settings = findNode<SoLineSettingsVz>(root);
        SoLineThickener* thickener = findNode<SoLineThickener>(root);
        SoStreamlinerVz* s = findNode<SoStreamlinerVz>(root);
        QMainWindow* lineWindow = openWindow(window, "Line Settings");
        QMainWindow* strokeWindow = openWindow(window, "Streamliner");
        QGridLayout* lines = gridOf(lineWindow);
        QGridLayout* strokes = gridOf(strokeWindow);

        // Typed text, with return for the Line Settings edits, and the value it leaves.
        struct Typed {
            // The grid and cell of an edit, the text typed into it, the field it writes and the
            // value that field must hold afterwards.
            QGridLayout* grid;
            int row, column;
            const char* text;
            SoSFFloat* field;
            float expected;
        };
        // The rows run in order on the same widgets, each starting from the value the row before
        // left. After -0.02 leaves 0.02, "nan" gives the floor 0.0005 rather than keeping 0.02.
        // "1e39" is beyond the largest float, about 3.4e38, so it counts as no number. Streamliner
        // edits take the magnitude and then a floor: 0.0005 for the distances and the step size, 1
        // for the sharp edge (0.5 becomes 1) and 0.0001 for the minimum length.
        const Typed typed[] = {
            {lines, 2, 1, "7.5", &settings->lineWidth, 7.5f},
            {lines, 2, 1, "-3", &settings->lineWidth, 0.0f},       // negative: 0
            {lines, 2, 1, "nan", &settings->lineWidth, 0.0f},      // not finite: no number
            {lines, 3, 1, "1e39", &settings->maxWidth, 0.0f},      // past float: no number
            {lines, 3, 1, "abc", &settings->maxWidth, 0.0f},
            {lines, 3, 1, "48", &settings->maxWidth, 48.0f},
            {lines, 4, 1, "inf", &settings->minDistance, 0.0f},
            {lines, 5, 1, "250", &settings->maxDistance, 250.0f},
            {lines, 8, 1, "-2.5", &thickener->amplitude, -2.5f},  // no floor
            {lines, 8, 1, "nan", &thickener->amplitude, 0.0f},
            {strokes, 0, 2, "-0.02", &s->seperationDist, 0.02f},   // magnitude
            {strokes, 0, 2, "nan", &s->seperationDist, 0.0005f},   // no number: the floor
            {strokes, 0, 2, "", &s->seperationDist, 0.0005f},
            {strokes, 1, 2, "0.0001", &s->probeDist, 0.0005f},
            {strokes, 1, 2, "-1e39", &s->probeDist, 0.0005f},
            {strokes, 2, 2, "0.5", &s->sharpEdge, 1.0f},
            {strokes, 2, 2, "-90", &s->sharpEdge, 90.0f},
            {strokes, 4, 2, "0", &s->minLength, 0.0001f},
            {strokes, 4, 2, "0.05", &s->minLength, 0.05f},
            {strokes, 6, 2, "inf", &s->stepSize, 0.0005f},
            {strokes, 6, 2, "0.1", &s->stepSize, 0.1f},
        };
        for (const Typed& t : typed) {
            // Return is pressed only for the Line Settings grid, whose edits apply on return.
            typeInto(cell<QLineEdit>(t.grid, t.row, t.column), t.text, t.grid == lines);
            EXPECT_FLOAT_EQ(t.field->getValue(), t.expected)
                << "row " << t.row << " \"" << t.text << "\"";
        }

        // Line Settings text without return changes nothing.
        typeInto(cell<QLineEdit>(lines, 2, 1), "9", false);
        // Typed without return, so neither field changes.
        typeInto(cell<QLineEdit>(lines, 8, 1), "4", false);
        // Both zeros are those left by the last "nan" rows of the table.
        EXPECT_FLOAT_EQ(settings->lineWidth.getValue(), 0.0f);
        EXPECT_FLOAT_EQ(thickener->amplitude.getValue(), 0.0f);

        // The state boxes: the sign switches the limit, the magnitude stays, the edit follows.
        QCheckBox* maxBend = cell<QCheckBox>(strokes, 3, 0);
        QLineEdit* maxBendEdit = cell<QLineEdit>(strokes, 3, 2);
        // Checking the box turns -60 into +60; the magnitude is kept and the edit becomes enabled.
        maxBend->click();
        EXPECT_FLOAT_EQ(s->maxBend.getValue(), 60.0f);
        EXPECT_TRUE(maxBendEdit->isEnabled());
        // A Streamliner edit applies without return, so 45 reaches maxBend while the box is
        // checked.
        typeInto(maxBendEdit, "45", false);
        EXPECT_FLOAT_EQ(s->maxBend.getValue(), 45.0f);
        maxBend->click();
        // Unchecking negates the current magnitude: 45 becomes -45.
        EXPECT_FLOAT_EQ(s->maxBend.getValue(), -45.0f);
        EXPECT_FALSE(maxBendEdit->isEnabled());
        // Sharp Edge starts checked and holds 90 from the "-90" row, so unchecking it stores -90.
        cell<QCheckBox>(strokes, 2, 0)->click();
        EXPECT_FLOAT_EQ(s->sharpEdge.getValue(), -90.0f);
        EXPECT_FALSE(cell<QLineEdit>(strokes, 2, 2)->isEnabled());

        // Combo boxes, check boxes, spin boxes and buttons.
        chooseItem(cell<QComboBox>(strokes, 7, 2), 0);
        // From index 2 down to 0 through 1: TM_NONE belongs to "Disabled".
        EXPECT_EQ(s->taperMethod.getValue(), int(SoStreamlinerVz::TM_NONE));
        chooseItem(cell<QComboBox>(strokes, 7, 2), 3);
        // From 0 up to 3 through 1 and 2: the last item, "Planar Distance (Average L/R)", is
        // TM_PLANE_AVG.
        EXPECT_EQ(s->taperMethod.getValue(), int(SoStreamlinerVz::TM_PLANE_AVG));
        SoLineShapeVz* shape = findNode<SoLineShapeVz>(root);
        // From the starting index 3 down through 2 to 1, "Thickness", which is M_THICK.
        chooseItem(inCellLayout<QComboBox>(lines, 0, 1), 1);
        EXPECT_EQ(shape->mode.getValue(), int(SoLineShapeVz::M_THICK));
        // The GL-lines box starts checked, so the click clears glLines. Each box clicked below
        // flips its starting state the same way.
        inCellLayout<QCheckBox>(lines, 0, 1)->click();
        EXPECT_FALSE(shape->glLines.getValue());
        cell<QCheckBox>(lines, 1, 1)->click();
        EXPECT_FALSE(settings->rebalance.getValue());
        cell<QCheckBox>(lines, 7, 1)->click();
        EXPECT_FALSE(findNode<SoGenerateSilhouette>(root)->doComputation.getValue());
        cell<QCheckBox>(lines, 11, 1)->click();
        EXPECT_TRUE(s->doComputation.getValue());
        // setValue called from code emits valueChanged, so the slot runs as for a user.
        cell<QSpinBox>(lines, 9, 1)->setValue(75);
        EXPECT_EQ(findNode<SoGenerateSilhouette>(root)->sharpEdgesAngle.getValue(), 75.0f);
        // computed is forced on first. The expectation holds when Apply Changes leaves computed
        // cleared or the computation switched on.
        s->computed = true;
        cell<QPushButton>(strokes, 8, 2)->click();
        EXPECT_FALSE(s->computed && s->doComputation.getValue() == FALSE);

        // The mode windows: a button passes its id to the mode.
        SoGenerateWingedEdge* generator = findNode<SoGenerateWingedEdge>(root);
        QButtonGroup* curvature =
            settingsWindow(window, "Curvature Mode Settings")->findChild<QButtonGroup*>();
        // Id 3 gives mode 4 and id 12 gives 13: the curvature mode is the button id plus one.
        curvature->button(3)->click();
        EXPECT_EQ(generator->curvatureMode.getValue(), 4);
        curvature->button(12)->click();
        EXPECT_EQ(generator->curvatureMode.getValue(), 13);
        QButtonGroup* visualization =
            settingsWindow(window, "Visualization Mode Settings")->findChild<QButtonGroup*>();
        // Each pair is a button id and the visualizationMode it sets. The mapping is no plain
        // offset: ids 3 and 4 give 6 and 7, and id 5 gives 4.
        const std::pair<int, int> modes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 6}, {4, 7}, {5, 4}};
        for (const auto& m : modes) {
            visualization->button(m.first)->click();
            EXPECT_EQ(generator->visualizationMode.getValue(), m.second) << m.first;
        }
        // Out-of-range indices change no field.
        window->changeCurvatureMode(13);
        EXPECT_EQ(generator->curvatureMode.getValue(), 13);
        // Visualization ids run from 0 to 5, tapers from 0 to 3 and line modes from 0 to 4. Each
        // call below is one past the end and leaves the value of the last valid choice.
        window->changeVisualizationMode(6);
        EXPECT_EQ(generator->visualizationMode.getValue(), 4);
        window->changeSTaper(4);
        EXPECT_EQ(s->taperMethod.getValue(), int(SoStreamlinerVz::TM_PLANE_AVG));
        window->changeLSlineMode(5);
        EXPECT_EQ(shape->mode.getValue(), int(SoLineShapeVz::M_THICK));
    });
}

TEST(StrakelSettingsRender, ARejectedStrokeExpressionShowsTheEnginesMessagesInABox)
{
    runStrakel({}, [](StrakelApplication* window) {
        SoSeparator* root = window->getSceneRoot();
        QMainWindow* lineWindow = openWindow(window, "Line Settings");
        QGridLayout* lines = gridOf(lineWindow);
        struct Case {
            int row;
            const char* text;
            SoSFString* field;
            bool box;
        };
        // An open bracket and a trailing operator are both rejected with one box; a well-formed
        // expression shows none.
        const Case cases[] = {
            {12, "light * (rim", &findNode<SoLineThickenerVz>(root)->parserExpression, true},
            {13, "depth +", &findNode<SoLineDensifierVz>(root)->parserExpression, true},
            {13, "depth * 2", &findNode<SoLineDensifierVz>(root)->parserExpression, false},
        };
        for (const Case& c : cases) {
            // Constructed inside the loop, so each case counts only the boxes its own typing
            // raises.
            MessageBoxAnswerer boxes;
            typeInto(cell<QLineEdit>(lines, c.row, 1), c.text, true);
            // The field takes the typed text even when the engine rejects it.
            EXPECT_EQ(std::string(c.field->getValue().getString()), c.text);
            EXPECT_EQ(boxes.seen().count, c.box ? 1 : 0) << c.text;
            if (c.box) {
                EXPECT_EQ(boxes.seen().title, "Error");
                // The box text carries the parser's own message, which starts with the engine's
                // prefix.
                EXPECT_NE(boxes.seen().text.find("LineSthScalarEngineVz::Parser: "),
                          std::string::npos)
                    << boxes.seen().text;
            }
        }
    });
}

namespace {

// How many flow-field vertices are fixed.
int fixedVertices(const SbFlowFieldVz& field)
{
    // Null entries are skipped; a vertex counts as fixed when its selected flag is set.
    int fixed = 0;
    for (const FlowVertex* v : field.vertices)
        if (v && v->selected)
            ++fixed;
    return fixed;
}

// The flow-field window's buttons by text.
QPushButton* flowButton(StrakelApplication* window, const char* text)
{
    // Matches the button's text exactly across the FlowField window; null when no button has it.
    for (QPushButton* button : settingsWindow(window, "FlowField")->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST(StrakelSettingsRender, FlowFieldButtonsWithoutAModelDoNothing)
{
    runStrakel({}, [](StrakelApplication* window) {
        SoGenerateFlowFieldVz* flow = findNode<SoGenerateFlowFieldVz>(window->getSceneRoot());
        // The stamp is taken before any click, so every button must leave it unchanged.
        const ChangeStamp stamp = flow->flowField.changeStamp;
        openWindow(window, "FlowField");
        QGridLayout* grid = gridOf(settingsWindow(window, "FlowField"));
        // A non-zero angle, so Rotate has something to apply, even though no model is loaded.
        typeInto(cell<QLineEdit>(grid, 9, 1), "30", false);
        for (const char* text : {"Select", "Reset Flow", "Optimize", "Relax", "Unify", "Rotate"}) {
            ASSERT_NE(flowButton(window, text), nullptr) << text;
            flowButton(window, text)->click();
            EXPECT_EQ(flow->flowField.changeStamp, stamp) << text;
            EXPECT_TRUE(flow->flowField.vertices.empty()) << text;
        }
        // Moving the tolerance with no model loaded must not build any vertices either.
        window->changeFlowfieldTolerance(300);
        EXPECT_TRUE(flow->flowField.vertices.empty());
    });
}

TEST(StrakelSettingsRender, OnCowTheStrokesAppearWhenTickedAndFollowTheFlowField)
{
    runStrakel({sampleModel("cow")}, [](StrakelApplication* window) {
        SoSeparator* root = window->getSceneRoot();
        SoStreamlinerVz* streamliner = findNode<SoStreamlinerVz>(root);
        SoGenerateFlowFieldVz* flow = findNode<SoGenerateFlowFieldVz>(root);

        // The first frame: white, with black silhouettes and no strokes.
        const QImage first = grabViewer(window);
        // Saved only for looking at; nothing below reads the file.
        first.save(STRAKEL_TEST_OUTPUT_DIR "/strakel-settings-first.png");
        int white = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                if (first.pixel(x, y) == qRgb(255, 255, 255))
                    ++white;
        // More than three quarters of the frame is exactly white.
        EXPECT_GT(white, first.width() * first.height() * 3 / 4);
        // More than 500 near-black pixels are the silhouettes. The count at 245 also takes in
        // light greys and is the base for the stroke comparison.
        EXPECT_GT(greyPixels(first, 80), 500);
        const int marked = greyPixels(first, 245);
        EXPECT_TRUE(streamliner->strokeIndices.empty());

        // "Show Streamlines:" adds the strokes.
        QMainWindow* lineWindow = openWindow(window, "Line Settings");
        cell<QCheckBox>(gridOf(lineWindow), 11, 1)->click();
        const QImage stroked = grabViewer(window);
        stroked.save(STRAKEL_TEST_OUTPUT_DIR "/strakel-settings-strokes.png");
        ASSERT_FALSE(streamliner->strokeIndices.empty());
        // The strokes must add more than 2000 visibly grey pixels to the base count.
        EXPECT_GT(greyPixels(stroked, 245), marked + 2000);

        // Rotating the flow field turns the strokes with it.
        QMainWindow* flowWindow = openWindow(window, "FlowField");
        QGridLayout* grid = gridOf(flowWindow);
        const std::vector<SbVec3f> before = streamliner->strokeCoordinates;
        const ChangeStamp stamp = flow->flowField.changeStamp;
        // Typed without return: the Rotate button reads the edit's text when clicked.
        typeInto(cell<QLineEdit>(grid, 9, 1), "45", false);
        flowButton(window, "Rotate")->click();
        EXPECT_NE(flow->flowField.changeStamp, stamp);
        const QImage rotated = grabViewer(window);
        EXPECT_NE(streamliner->strokeCoordinates, before);
        // The frame grabbed after rotating must differ from the stroked one.
        EXPECT_FALSE(rotated == stroked);

        // Selecting by shape index with the tolerance fixes some vertices; relaxing moves the
        // free ones, and the strokes follow again.
        QComboBox* selection = inCellLayout<QComboBox>(grid, 2, 0);
        // Index 4 is "Shape Index", which enables the slider but not the radius edit.
        chooseItem(selection, 4);
        ASSERT_TRUE(cell<QSlider>(grid, 3, 1)->isEnabled());
        flowButton(window, "Select")->click();
        // Strictly between none and all: the selection must depend on the shape index.
        const int fixed = fixedVertices(flow->flowField);
        EXPECT_GT(fixed, 0);
        EXPECT_LT(fixed, int(flow->flowField.vertices.size()));
        // Dragging the tolerance slider higher fixes more of them (the dragged position is read).
        QSlider* slider = cell<QSlider>(grid, 3, 1);
        // Holding the slider down, moving it from 500 to 900 and then releasing it acts like a
        // drag. The release emits sliderReleased, and the higher tolerance must fix more vertices.
        slider->setSliderDown(true);
        slider->setSliderPosition(900);
        slider->setSliderDown(false);
        EXPECT_GT(fixedVertices(flow->flowField), fixed);
        // Taken after the selection, so the comparison covers only the effect of Relax.
        const std::vector<SbVec3f> rotatedStrokes = streamliner->strokeCoordinates;
        flowButton(window, "Relax")->click();
        EXPECT_NE(streamliner->strokeCoordinates, rotatedStrokes);

        // "All" frees every vertex; a reset brings back the curvature directions.
        chooseItem(selection, 0);
        // Index 0, "All", reached through the indices in between, frees every vertex when Select
        // is clicked.
        flowButton(window, "Select")->click();
        EXPECT_EQ(fixedVertices(flow->flowField), 0);
        const ChangeStamp relaxed = flow->flowField.changeStamp;
        flowButton(window, "Reset Flow")->click();
        EXPECT_NE(flow->flowField.changeStamp, relaxed);
        // Grabbing draws a frame, which makes the strokes from the reset flow field.
        grabViewer(window);
        EXPECT_FALSE(streamliner->strokeIndices.empty());
    });
}

TEST(StrakelSettingsRender, TheRunScriptsDemoStartsWithTheStrokesShown)
{
    // Set, with overwrite, before the window is built, so construction reads it; the test stops if
    // the variable cannot be set.
    ASSERT_EQ(setenv("STRAKEL_SHOW_STREAMLINES", "1", 1), 0);
    runStrakel({}, [](StrakelApplication* window) {
        // The window is found without opening it: the box is set at construction.
        QCheckBox* box = cell<QCheckBox>(gridOf(settingsWindow(window, "Line Settings")), 11, 1);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(findNode<SoStreamlinerVz>(window->getSceneRoot())->doComputation.getValue());
    });
    // Removed so that tests run later in the same process start with the strokes hidden.
    unsetenv("STRAKEL_SHOW_STREAMLINES");
}

TEST(StrakelSettingsRender, StepCountsPastWhatMemoryHoldsAreRefusedWithABox)
{
    runStrakel({sampleModel("cow")}, [](StrakelApplication* window) {
        QGridLayout* grid = gridOf(openWindow(window, "Subdivision Settings"));
        ASSERT_NE(grid, nullptr);
        // Twelve steps of any kind make about 4^12 faces of each of cow's 5804: refused, whichever
        // spin box asks, and the box goes back to the count it had.
        for (int row : {0, 2, 4}) {
            // The dividing, adaptive and regular step counts are in rows 0, 2 and 4.
            QSpinBox* spin = cell<QSpinBox>(grid, row, 1);
            ASSERT_NE(spin, nullptr);
            MessageBoxAnswerer boxes;
            // From 0 straight to 12: refused with one box, and the spin box is set back to 0.
            spin->setValue(12);
            EXPECT_EQ(boxes.seen().count, 1) << row;
            EXPECT_EQ(boxes.seen().title, "Error") << row;
            EXPECT_EQ(spin->value(), 0) << row;
        }
        // 5804 × 4^12 is about 9.7 × 10^10 faces, worked in double so the product cannot overflow
        // an int.
        EXPECT_LT(StrakelApplication::faceLimit(), 5804.0 * std::pow(4.0, 12));
        // One step fits, eleven more do not, and lowering a count is always accepted.
        QSpinBox* dividing = cell<QSpinBox>(grid, 0, 1);
        QSpinBox* regular = cell<QSpinBox>(grid, 4, 1);
        MessageBoxAnswerer boxes;
        // One step gives 5804 × 4 = 23216 faces, which fits without a box.
        dividing->setValue(1);
        EXPECT_EQ(dividing->value(), 1);
        EXPECT_EQ(boxes.seen().count, 0);
        // With dividing at 1, eleven regular steps bring the total to twelve, the same count
        // refused above, so the box appears and the regular count returns to 0.
        regular->setValue(11);
        EXPECT_EQ(regular->value(), 0);
        EXPECT_EQ(boxes.seen().count, 1);
        // Lowering a count raises no new box; the count seen stays at 1.
        dividing->setValue(0);
        EXPECT_EQ(dividing->value(), 0);
        EXPECT_EQ(boxes.seen().count, 1);
    });
}

TEST(StrakelSettingsRender, OnCowTheDividingStepsAndAlgorithmReachTheMeshAndItsCounts)
{
    runStrakel({sampleModel("cow")}, [](StrakelApplication* window) {
        SoModifyWingedEdge* modifier = findNode<SoModifyWingedEdge>(window->getSceneRoot());
        ASSERT_NE(modifier, nullptr);
        const std::vector<std::string> loaded = modelInformation(window);
        ASSERT_EQ(loaded.size(), 4u);
        EXPECT_EQ(facesLabel(window), "5804");
        EXPECT_EQ(loaded[1], "5804");
        // The edge and vertex counts of the loaded mesh are the base for the worked counts after
        // division.
        const int edges = std::stoi(loaded[2]);
        const int vertices = std::stoi(loaded[3]);
        EXPECT_GT(edges, 0);
        EXPECT_GT(vertices, 0);

        // One Loop dividing step splits every triangle into four: a vertex on every edge, each
        // edge in two and three inner edges per face.
        QGridLayout* grid = gridOf(openWindow(window, "Subdivision Settings"));
        QSpinBox* steps = cell<QSpinBox>(grid, 0, 1);
        ASSERT_NE(steps, nullptr);
        // The Up key raises the count by the single step of 1 and emits valueChanged as for a
        // user.
        QTest::keyClick(steps, Qt::Key_Up);
        EXPECT_EQ(modifier->dividingSteps.getValue(), 1);
        // 5804 × 4 = 23216. The second label keeps the count of the mesh as loaded.
        EXPECT_EQ(facesLabel(window), "23216");
        EXPECT_EQ(originalFacesLabel(window), "5804");
        // The object count is unchanged. Edges become 2E + 3F, each old edge halved plus three
        // inner edges per face, and vertices become V + E, one new vertex per edge.
        const std::vector<std::string> divided = {loaded[0], "23216",
                                                  std::to_string(2 * edges + 3 * 5804),
                                                  std::to_string(vertices + edges)};
        EXPECT_EQ(modelInformation(window), divided);

        // "Modified Butterfly" keeps the split into four; "Catmull-Clark" makes three quads of
        // each triangle, which end as six triangles.
        QComboBox* algorithm = cell<QComboBox>(grid, 1, 1);
        // Combo indices map to dividingMode as 0 → 3, 1 → 4 and 2 → 2.
        chooseItem(algorithm, 1);
        EXPECT_EQ(modifier->dividingMode.getValue(), 4);
        EXPECT_EQ(facesLabel(window), "23216");
        chooseItem(algorithm, 2);
        EXPECT_EQ(modifier->dividingMode.getValue(), 2);
        // 5804 × 6 = 34824 triangles from Catmull-Clark.
        EXPECT_EQ(facesLabel(window), "34824");
        EXPECT_EQ(modelInformation(window)[1], "34824");
        // From 2 down to 0, the combo box passes through 1 on the way.
        chooseItem(algorithm, 0);
        EXPECT_EQ(modifier->dividingMode.getValue(), 3);
        EXPECT_EQ(facesLabel(window), "23216");

        // Back to no step: the mesh as loaded again.
        QTest::keyClick(steps, Qt::Key_Down);
        // Down returns the count to 0, and all four counts match those of the mesh as loaded.
        EXPECT_EQ(modifier->dividingSteps.getValue(), 0);
        EXPECT_EQ(facesLabel(window), "5804");
        EXPECT_EQ(modelInformation(window), loaded);
    });
}

TEST(StrakelSettingsRender, CtrlCTogglesConnectingTheObjects)
{
    runStrakel({sampleModel("cow")}, [](StrakelApplication* window) {
        SoModifyWingedEdge* modifier = findNode<SoModifyWingedEdge>(window->getSceneRoot());
        ASSERT_NE(modifier, nullptr);
        // The menu item stays checked in step with the field, as the loop checks on each toggle.
        QAction* item = findItem(window, {"&Model Options", "&Model Settings", "&Connect Objects"});
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(modifier->connectObjects.getValue());
        const std::vector<std::string> loaded = modelInformation(window);
        for (const bool expected : {true, false}) {
            // A window-wide shortcut reaches only the active window, so the window is made active
            // before each key press.
            QApplication::setActiveWindow(window);
            QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(bool(modifier->connectObjects.getValue()), expected);
            EXPECT_EQ(item->isChecked(), expected);
            // Connected, every object of the model is one.
            const std::vector<std::string> counts = modelInformation(window);
            ASSERT_EQ(counts.size(), 4u);
            // Connected, the model counts one object; disconnected, the count as loaded returns.
            // The face count stays 5804 either way.
            EXPECT_EQ(counts[0], expected ? "1" : loaded[0]);
            EXPECT_EQ(facesLabel(window), "5804");
        }
    });
}
