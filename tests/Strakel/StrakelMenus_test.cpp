// The main window's menus in the running program: the menu table, the settings windows they show,
// the about box, the check items and what they switch, the background mode on a model.
#include "StrakelApplication.h"
#include "StrakelDriver.h"

#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/SoLinePurifier.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdge.h"
#include "strokes/SoLineShapeVz.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// One line per menu entry: "-" for a separator, else the text, the shortcut, "> submenu",
// "disabled", and "[x]" or "[ ]" for a check item.
std::vector<std::string> menuTable(QMenu* menu)
{
    // Lines come in the menu's own order, so comparing with an expected table also checks where
    // each entry and separator sits; a separator yields only "-" and skips every other mark.
    std::vector<std::string> lines;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.push_back("-");
            continue;
        }
        std::string line = action->text().toStdString();
        // Only an action with a shortcut gets one, in the key sequence's portable text, so the
        // open item reads "&Open File Ctrl+O".
        if (!action->shortcut().isEmpty())
            line += " " + action->shortcut().toString().toStdString();
        // The marks always follow this order (shortcut, " >", " disabled", then the check box),
        // which is why an expected line reads "Generate &Winged Edge Ctrl+W [x]".
        if (action->menu())
            line += " >";
        if (!action->isEnabled())
            line += " disabled";
        if (action->isCheckable())
            line += action->isChecked() ? " [x]" : " [ ]";
        lines.push_back(line);
    }
    return lines;
}

// The visible top-level windows' captions other than the main window's.
std::vector<std::string> shownSettingsWindows(StrakelApplication* window)
{
    // Only direct QMainWindow children are looked at, and only visible ones are kept, so a freshly
    // started window gives an empty list.
    std::vector<std::string> shown;
    for (QMainWindow* settings : window->findChildren<QMainWindow*>(QString(),
                                                                    Qt::FindDirectChildrenOnly))
        if (settings->isVisible())
            shown.push_back(settings->windowTitle().toStdString());
    return shown;
}

// Every direct settings window is hidden, shown or not, so the next check in the window loop
// starts from an empty list again.
void hideSettingsWindows(StrakelApplication* window)
{
    for (QMainWindow* settings : window->findChildren<QMainWindow*>(QString(),
                                                                    Qt::FindDirectChildrenOnly))
        settings->hide();
}

// Control is always held, so pressKey(window, Qt::Key_W) sends Ctrl+W; the window is made active
// first so that the key reaches it.
void pressKey(StrakelApplication* window, Qt::Key key)
{
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, key, Qt::ControlModifier);
}

// Interest ALL together with searching all returns every purifier, including any below a switch
// that currently draws nothing, in traversal order; each path's tail is the purifier itself.
std::vector<SoLinePurifier*> purifiers(SoNode* root)
{
    SoSearchAction search;
    search.setType(SoLinePurifier::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    std::vector<SoLinePurifier*> found;
    for (int i = 0; i < search.getPaths().getLength(); ++i)
        found.push_back(static_cast<SoLinePurifier*>(search.getPaths()[i]->getTail()));
    return found;
}

// Returns the first purifier whose purifyMethod equals the given method, or null when none
// matches, which the combined ASSERT in the check-item test then reports.
SoLinePurifier* purifier(SoNode* root, int method)
{
    for (SoLinePurifier* p : purifiers(root))
        if (p->purifyMethod.getValue() == method)
            return p;
    return nullptr;
}

} // namespace

TEST(StrakelMenusRender, MenuTableWindowsAndAboutBox)
{
    runStrakel({}, [](StrakelApplication* window) {
        // The menu bar's titles are kept with their ampersands, so the mnemonics are checked along
        // with the words.
        std::vector<std::string> bar;
        for (QAction* action : window->menuBar()->actions())
            bar.push_back(action->text().toStdString());
        EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Model Options", "View &Options",
                                                 "&Help"}));

        // Each row gives a menu's titles from the bar downwards (findMenu follows them), whether
        // it can be torn off, and its expected menuTable lines; in this table only the submenus
        // are tear-off.
        const struct {
            std::vector<std::string> path;
            bool tearOff;
            std::vector<std::string> entries;
        } menus[] = {
            {{"&File"},
             false,
             {"&Open File Ctrl+O", "Write &VRML File ...", "Write &IV File ...", "-",
              "Write PDF File ...", "Write TXT File ...", "-", "Vz PDF &Snapshot ... Ctrl+S",
              "Vz &TGA Snapshot ... disabled", "-", "&Quit Ctrl+Q"}},
            {{"&Model Options"},
             false,
             {"&Model Information ...", "&Model Settings >", "Sub&division ... Ctrl+1",
              "&Curvature Modes ...", "&Reset Scene"}},
            {{"&Model Options", "&Model Settings"},
             true,
             {"Generate &Winged Edge Ctrl+W [x]", "&Connect Objects Ctrl+C [ ]"}},
            {{"View &Options"},
             false,
             {"&Property Visualization ...", "Line Settings ... Ctrl+2", "Flow-Field ... Ctrl+3",
              "Streamliner ... Ctrl+4", "&Appearance >", "&Visibility >", "&Artifacts >"}},
            {{"View &Options", "&Appearance"},
             true,
             {"&Background black/white [ ]", "&Render Objects (Light) [ ]",
              "Line &Antialiasing [x]", "&Fill Line Cracks [x]", "&Hide Backfaces [x]"}},
            {{"View &Options", "&Visibility"},
             true,
             {"Hidden Line Remover [x]", "&Camera Static [ ]"}},
            {{"View &Options", "&Artifacts"},
             true,
             {"Mesh &Zig-Zag Repair [x]", "&Triangle Chunk Repair [x]",
              "&Line Zig-Zag Repair [x]", "&Short Edges Repair [x]", "Sharp &Angles Repair [x]"}},
            {{"&Help"}, false, {"&About"}},
        };
        for (const auto& m : menus) {
            QMenu* menu = findMenu(window, m.path);
            ASSERT_NE(menu, nullptr) << m.path.back();
            EXPECT_EQ(menuTable(menu), m.entries) << m.path.back();
            EXPECT_EQ(menu->isTearOffEnabled(), m.tearOff) << m.path.back();
            // Each menu, submenus included, must be parented to the main window itself.
            EXPECT_EQ(menu->parentWidget(), window) << m.path.back();
        }

        // The settings windows: hidden until their items show them, each its own window.
        EXPECT_TRUE(shownSettingsWindows(window).empty());
        // A row's key is pressed with Control; Qt::Key_unknown means the item has no shortcut, so
        // only the menu path is tried.
        const struct {
            std::vector<std::string> item;
            const char* caption;
            Qt::Key key; // Qt::Key_unknown: no shortcut
        } windows[] = {
            {{"&Model Options", "&Model Information ..."}, "Model Information", Qt::Key_unknown},
            {{"&Model Options", "Sub&division ..."}, "Subdivision Settings", Qt::Key_1},
            {{"&Model Options", "&Curvature Modes ..."}, "Curvature Mode Settings",
             Qt::Key_unknown},
            {{"View &Options", "&Property Visualization ..."}, "Visualization Mode Settings",
             Qt::Key_unknown},
            {{"View &Options", "Line Settings ..."}, "Line Settings", Qt::Key_2},
            {{"View &Options", "Flow-Field ..."}, "FlowField", Qt::Key_3},
            {{"View &Options", "Streamliner ..."}, "Streamliner", Qt::Key_4},
        };
        for (const auto& w : windows) {
            QAction* item = findItem(window, w.item);
            ASSERT_NE(item, nullptr) << w.caption;
            item->trigger();
            // The expected list holds exactly one caption, so a settings window left visible by an
            // earlier row would fail here as well.
            EXPECT_EQ(shownSettingsWindows(window), std::vector<std::string>{w.caption});
            QMainWindow* shown = nullptr;
            // This search covers all descendants, not only direct children; when two windows share
            // a caption, the last one found wins.
            for (QMainWindow* settings : window->findChildren<QMainWindow*>())
                if (settings->windowTitle() == w.caption)
                    shown = settings;
            ASSERT_NE(shown, nullptr) << w.caption;
            // Although it has a parent, the settings window must carry the Qt::Window flag, so it
            // appears as a separate top-level window rather than inside the main window.
            EXPECT_TRUE(shown->windowFlags() & Qt::Window) << w.caption;
            EXPECT_EQ(shown->parentWidget(), window) << w.caption;
            hideSettingsWindows(window);
            // After hiding, the shortcut alone must show the same window again, which checks that
            // key and menu item lead to the same place.
            if (w.key != Qt::Key_unknown) {
                pressKey(window, w.key);
                EXPECT_EQ(shownSettingsWindows(window), std::vector<std::string>{w.caption});
                hideSettingsWindows(window);
            }
        }

        // The about box.
        std::string title, text;
        QWidget* parent = nullptr;
        // The handler stores the title and the parent, and the text only when the modal is a
        // QMessageBox, then closes the modal so that trigger() can return.
        answerNextModal([&](QWidget* modal) {
            title = modal->windowTitle().toStdString();
            parent = modal->parentWidget();
            if (QMessageBox* box = qobject_cast<QMessageBox*>(modal))
                text = box->text().toStdString();
            modal->close();
        });
        findItem(window, {"&Help", "&About"})->trigger();
        EXPECT_EQ(title, "Strakel Application v0.01");
        EXPECT_EQ(parent, window);
        const std::string opening =
            "This application demonstrates the generation of\nstrokes and dotted lines "
            "following flow fields\non the surface of polygonal meshes.\nAlso the extraction "
            "and optimization of\nflow fields is demonstrated.\n\nProvides vector graphic "
            "export to\nPDF and anti-aliased TGA.\n\n";
        // The opening must match exactly; after it, each credit only has to appear somewhere past
        // the opening, in any order.
        EXPECT_EQ(text.substr(0, opening.size()), opening);
        for (const char* credit : {"Lumetra", "Coin", "Open Inventor", "Qt", "SoQt", "L-BFGS-B",
                                   "LibArt"})
            EXPECT_NE(text.find(credit, opening.size()), std::string::npos) << credit;
    });
}

TEST(StrakelMenusRender, CheckItemsMoveTheirFieldsAndSwitches)
{
    runStrakel({}, [](StrakelApplication* window) {
        SoSeparator* root = window->getSceneRoot();
        SoGenerateWingedEdge* generator = findNode<SoGenerateWingedEdge>(root);
        SoGenerateSilhouette* silhouette = findNode<SoGenerateSilhouette>(root);
        SoLineHiddenLineRemover* remover = findNode<SoLineHiddenLineRemover>(root);
        SoLineShapeVz* shape = findNode<SoLineShapeVz>(root);
        // The three purifiers are told apart only by purifyMethod, so a missing method leaves a
        // null pointer, and the assertion below stops the test.
        SoLinePurifier* zigZags = purifier(root, SoLinePurifier::ELIMINATE_ZIG_ZAGS);
        SoLinePurifier* shortSegments = purifier(root, SoLinePurifier::ELIMINATE_SHORT_SEGMENTS);
        SoLinePurifier* sharpAngles = purifier(root, SoLinePurifier::ELIMINATE_SHARP_ANGLES);
        ASSERT_TRUE(generator && silhouette && remover && shape && zigZags && shortSegments &&
                    sharpAngles);

        // After start: a white background, the winged edge built, the switches 0.
        EXPECT_FALSE(window->getBlackBackground());
        EXPECT_TRUE(window->getBuildWingedEdge());
        EXPECT_EQ(cameraStaticMode, 0);
        EXPECT_EQ(meshZigZagMode, 0);
        EXPECT_EQ(triangleChunkMode, 0);
        EXPECT_EQ(lineStripMode, 0);
        EXPECT_EQ(window->getViewer()->getBackgroundColor(), SbColor(1, 1, 1));

        // What each item moves, read as one string, before and after one click.
        const struct {
            std::vector<std::string> item;
            std::function<std::string()> state;
            const char* before;
            const char* after;
        } items[] = {
            {{"&Model Options", "&Model Settings", "Generate &Winged Edge"},
             [&] { return std::to_string(generator->doBuildWingedEdge.getValue()) +
                          std::to_string(window->getBuildWingedEdge()); },
             "11", "00"},
            {{"&Model Options", "&Model Settings", "&Connect Objects"}, [] { return ""; }, "", ""},
            {{"View &Options", "&Appearance", "&Background black/white"},
             [&] {
                 const SbColor b = window->getViewer()->getBackgroundColor();
                 const SbColor c = findNode<SoBaseColor>(root)->rgb[0];
                 const SbColor l = shape->lineColor.getValue();
                 // Each colour is summed over its three channels and truncated to an int, so only
                 // pure black (0) and pure white (3) give the values the rows expect.
                 return std::to_string(window->getBlackBackground()) + " " +
                        std::to_string(int(b[0] + b[1] + b[2])) + " " +
                        std::to_string(int(c[0] + c[1] + c[2])) + " " +
                        std::to_string(int(l[0] + l[1] + l[2]));
             },
             "0 3 0 0", "1 0 3 3"},
            {{"View &Options", "&Appearance", "&Render Objects (Light)"}, [] { return ""; }, "",
             ""},
            {{"View &Options", "&Appearance", "Line &Antialiasing"},
             [&] { return std::to_string(silhouette->antialiasing.getValue()) +
                          std::to_string(shape->lineSmoothing.getValue()); },
             "11", "00"},
            {{"View &Options", "&Appearance", "&Fill Line Cracks"},
             [&] { return std::to_string(silhouette->fillLineCracks.getValue()); }, "1", "0"},
            {{"View &Options", "&Appearance", "&Hide Backfaces"}, [] { return ""; }, "", ""},
            {{"View &Options", "&Visibility", "Hidden Line Remover"},
             [&] { return std::to_string(silhouette->displaySilhouette.getValue()) +
                          std::to_string(remover->active.getValue()); },
             "11", "00"},
            {{"View &Options", "&Visibility", "&Camera Static"},
             [] { return std::to_string(cameraStaticMode); }, "0", "1"},
            {{"View &Options", "&Artifacts", "Mesh &Zig-Zag Repair"},
             [] { return std::to_string(meshZigZagMode); }, "0", "1"},
            {{"View &Options", "&Artifacts", "&Triangle Chunk Repair"},
             [] { return std::to_string(triangleChunkMode); }, "0", "1"},
            {{"View &Options", "&Artifacts", "&Line Zig-Zag Repair"},
             [&] { return std::to_string(zigZags->active.getValue()); }, "1", "0"},
            {{"View &Options", "&Artifacts", "&Short Edges Repair"},
             [&] { return std::to_string(shortSegments->active.getValue()); }, "1", "0"},
            {{"View &Options", "&Artifacts", "Sharp &Angles Repair"},
             [&] { return std::to_string(sharpAngles->active.getValue()); }, "1", "0"},
        };
        // Each item is triggered twice, so it ends in its starting state, and the next row's
        // "before" value holds no matter how the rows are ordered.
        for (const auto& c : items) {
            QAction* item = findItem(window, c.item);
            ASSERT_NE(item, nullptr) << c.item.back();
            const bool checked = item->isChecked();
            EXPECT_EQ(c.state(), c.before) << c.item.back();
            item->trigger();
            EXPECT_EQ(c.state(), c.after) << c.item.back();
            EXPECT_EQ(item->isChecked(), !checked) << c.item.back();
            item->trigger();
            EXPECT_EQ(c.state(), c.before) << c.item.back();
            EXPECT_EQ(item->isChecked(), checked) << c.item.back();
        }

        // The shortcuts of the check items.
        QAction* wingedEdge = findItem(window, {"&Model Options", "&Model Settings",
                                                "Generate &Winged Edge"});
        // Ctrl+W twice: the first press clears both the check mark and the generator's field, the
        // second sets the field again, leaving the start state for later code.
        pressKey(window, Qt::Key_W);
        EXPECT_FALSE(wingedEdge->isChecked());
        EXPECT_FALSE(generator->doBuildWingedEdge.getValue());
        pressKey(window, Qt::Key_W);
        EXPECT_TRUE(generator->doBuildWingedEdge.getValue());
        QAction* connect = findItem(window, {"&Model Options", "&Model Settings",
                                             "&Connect Objects"});
        // Ctrl+C only flips the check mark; no field is read for it, just as its table row reads
        // nothing.
        pressKey(window, Qt::Key_C);
        EXPECT_TRUE(connect->isChecked());
        pressKey(window, Qt::Key_C);
        EXPECT_FALSE(connect->isChecked());

        // The slots that nothing calls.
        window->changeLineStyleMode(false);
        // One call switches sendLines on the silhouette generator and on the winged-edge node
        // together.
        EXPECT_FALSE(silhouette->sendLines.getValue());
        EXPECT_FALSE(findNode<SoWingedEdge>(root)->sendLines.getValue());
        window->changeLineStyleMode(true);
        EXPECT_TRUE(silhouette->sendLines.getValue());
        EXPECT_TRUE(findNode<SoWingedEdge>(root)->sendLines.getValue());
        // The global lineStripMode follows the argument, as 1 for true and 0 for false.
        window->changeLineStripMode(true);
        EXPECT_EQ(lineStripMode, 1);
        window->changeLineStripMode(false);
        EXPECT_EQ(lineStripMode, 0);
    });
}

TEST(StrakelMenusRender, BackgroundItemGivesWhiteLinesOnBlackAndBack)
{
    // The cow arrives as the start-up argument, so the first frame already shows the model on the
    // default white background.
    runStrakel({sampleModel("cow")}, [](StrakelApplication* window) {
        const QImage white = grabViewer(window);
        QAction* background = findItem(window, {"View &Options", "&Appearance",
                                                "&Background black/white"});
        ASSERT_NE(background, nullptr);
        // The item is triggered twice, so that black is taken between two frames on white and the
        // last frame checks the way back.
        background->trigger();
        const QImage black = grabViewer(window);
        background->trigger();
        const QImage again = grabViewer(window);
        black.save(STRAKEL_TEST_OUTPUT_DIR "/strakel-cow-black.png");
        // The per-pixel loop below indexes all three pictures with white's size, so the sizes must
        // match first.
        ASSERT_EQ(white.size(), black.size());
        ASSERT_EQ(white.size(), again.size());

        // Ink on white, light lines on black: the same drawing with the grey levels inverted.
        int ink = 0, light = 0, inverted = 0, same = 0;
        const int pixels = white.width() * white.height();
        for (int y = 0; y < white.height(); ++y)
            for (int x = 0; x < white.width(); ++x) {
                const int w = qGray(white.pixel(x, y)), b = qGray(black.pixel(x, y));
                ink += w < 128;
                light += b >= 128;
                inverted += std::abs(255 - w - b) < 64;
                same += std::abs(qGray(again.pixel(x, y)) - w) < 64;
            }
        // Pixel (2, 2) lies in a corner, taken as pure background: 255 on white and 0 on black.
        EXPECT_EQ(qGray(white.pixel(2, 2)), 255);
        EXPECT_EQ(qGray(black.pixel(2, 2)), 0);
        EXPECT_GT(ink, 2000);
        // The amount of light on black must stay within a factor of two of the ink on white, so
        // the lines neither vanish nor spread.
        EXPECT_GT(light, ink / 2);
        EXPECT_LT(light, ink * 2);
        // Allowing 1% of the pixels: for a 640 by 480 frame, 307200 pixels, more than 304128 must
        // match.
        EXPECT_GT(inverted, pixels - pixels / 100);
        EXPECT_GT(same, pixels - pixels / 100);
    });
}
