// Starts the real application window under Xvfb and drives it as a user would.
#include "StrakelApplication.h"
#include "StrakelMain.h"

#include "FloatingPointTraps.h"
#include "StrakelDriver.h"
#include "TestFiles.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGLWidget>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

TEST(StrakelWindowRender, StartsEmptyOnWhiteShowsTheStatusRowAndQuitsWithCtrlQ)
{
    int argc = 1;
    char name[] = "Strakel";
    char* argv[] = {name, nullptr};
    bool checked = false;
    double now = 0.0; // the frame-rate clock once the test has taken it over, in seconds

    // Mesa compiles code with infinities on purpose while Qt creates the viewer's GL context: the
    // traps are off until the window is up and on again for everything the test drives.
    FloatingPointTrapsMasked contextCreation;
    const int code = strakelMain(argc, argv, [&](StrakelApplication* window) {
        trapFloatingPointFaults();
        keepGLDriversLoaded();
        // The window has drawn its first frames just before this; the first one sets the
        // frame-rate label at once.
        const std::vector<std::string> expected = {"File:", "(none)", "Original Faces:", "0",
                                                   "Faces:", "0", "Fps:", "0.0", ""};
        EXPECT_EQ(statusRowTexts(window), expected);

        QTimer::singleShot(200, [&checked, &now, window] {
            EXPECT_EQ(window->windowTitle().toStdString(), "Strakel Demonstration");
            EXPECT_EQ(window->objectName().toStdString(), "mainWindow");
            EXPECT_EQ(window->size(), QSize(800, 600));
            EXPECT_FALSE(window->windowIcon().isNull());
            QImage shot = grabViewer(window);

            // The label changes only on GL render traversals, and at most once a second of the
            // frame-rate clock, which the test now drives: a far later reading updates it first.
            QLabel* fps = window->findChild<QLabel*>("fpsLabel");
            ASSERT_NE(fps, nullptr);
            now = 4.0e9;
            window->getFrameRateCounter().setClock([&now] { return now; });
            SoQtExaminerViewer* viewer = window->getViewer();
            viewer->render();
            EXPECT_EQ(fps->text().toStdString(), "0.0");
            struct Step {
                double advance;    // seconds on the clock before the traversal
                bool render;       // a GL render traversal, else a callback traversal
                const char* label; // the label afterwards
            };
            const Step steps[] = {
                {0.5, true, "0.0"},   // half a second: counted, not shown
                {1.0, false, "0.0"},  // callback traversals neither count nor show
                {0.0, true, "1.3"},   // 2 frames in 1.5 s
                {1.0, true, "1.3"},   // exactly one second is not more than one
                {0.25, true, "1.6"},  // 2 frames in 1.25 s
            };
            for (const Step& step : steps) {
                now += step.advance;
                if (step.render)
                    viewer->render();
                else
                    SoCallbackAction().apply(window->getSceneRoot());
                EXPECT_EQ(fps->text().toStdString(), step.label) << "at " << now - 4.0e9 << " s";
            }

            // Progress phases: 0 sets the total, 1 the value, 2 resets, others do nothing.
            QProgressBar* bar = window->getProgressBar();
            StrakelApplication::showProgress(window, 1600, 0);
            EXPECT_EQ(bar->maximum(), 1600);
            EXPECT_EQ(bar->value(), 0);
            StrakelApplication::showProgress(window, 400, 1);
            EXPECT_EQ(bar->value(), 400);
            StrakelApplication::showProgress(window, 900, 7);
            EXPECT_EQ(bar->value(), 400);
            EXPECT_EQ(bar->maximum(), 1600);
            StrakelApplication::showProgress(window, 0, 2);
            EXPECT_EQ(bar->value(), bar->minimum() - 1); // reset: no progress shown
            // A total of 0 (nothing to compute) never leaves a running busy indicator.
            StrakelApplication::showProgress(window, 0, 0);
            StrakelApplication::showProgress(window, 0, 2);
            EXPECT_GT(bar->maximum(), bar->minimum());

            // The viewer fills its area; before a model is loaded the placeholder only fills the
            // depth buffer, so the picture is the white background alone.
            ASSERT_FALSE(shot.isNull());
            EXPECT_GT(shot.width(), 700);
            EXPECT_GT(shot.height(), 450);
            shot.save(STRAKEL_TEST_OUTPUT_DIR "/strakel-window.png");
            int other = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != qRgb(255, 255, 255))
                        ++other;
            EXPECT_EQ(other, 0);
            checked = true;

            // Ctrl+Q quits through the File menu.
            QApplication::setActiveWindow(window);
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        });
        // Guard against a quit that never comes.
        QTimer::singleShot(20000, [] { QApplication::exit(3); });
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
}

namespace {

// The text and place of every label at its latest paint, for the whole run of a program: the
// label filter is installed on the application as it is made.  The tests share one X server, whose
// windows overlap, so what a widget last painted stands for what the screen shows.
struct PaintedLabel {
    QString text;
    QRect geometry;
};
std::map<const QLabel*, PaintedLabel> paintedLabels;

class LabelPaintRecorder : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (const QLabel* label = qobject_cast<const QLabel*>(object))
                paintedLabels[label] = {label->text(), label->geometry()};
        return false;
    }
};

void recordLabelPaints()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new LabelPaintRecorder(app));
}

// Where the status row stands in the window, and whether each of its labels shows its whole text
// and was drawn with its text where it stands (settling: while the main loop may still draw
// frames); the failures name what is wrong.
void expectStatusRowLaidOut(StrakelApplication* window, const char* when, bool settling)
{
    QWidget* row = window->getProgressBar()->parentWidget();
    const QRect inWindow(row->mapTo(window, QPoint(0, 0)), row->size());
    QWidget* viewer = window->getViewer()->getWidget();
    const QRect viewerArea(viewer->mapTo(window, QPoint(0, 0)), viewer->size());
    EXPECT_TRUE(window->rect().contains(inWindow))
        << when << ": row at " << inWindow.top() << ".." << inWindow.bottom() << " in a window of "
        << window->height();
    EXPECT_GE(inWindow.top(), viewerArea.bottom()) << when << ": row over the viewer";
    EXPECT_GE(row->height(), row->sizeHint().height()) << when;
    for (QObject* child : row->children())
        if (QLabel* label = qobject_cast<QLabel*>(child)) {
            const std::string text = label->text().toStdString();
            EXPECT_GE(label->width(), label->sizeHint().width()) << when << ": \"" << text << "\" clipped";
            EXPECT_TRUE(row->rect().contains(label->geometry()))
                << when << ": \"" << text << "\" outside the row";
            const auto painted = paintedLabels.find(label);
            ASSERT_NE(painted, paintedLabels.end()) << when << ": \"" << text << "\" never drawn";
            // The frame rate changes with every frame the main loop draws, before its paint.
            if (!(settling && label->objectName() == "fpsLabel")) {
                EXPECT_EQ(painted->second.text.toStdString(), text)
                    << when << ": an old text shows";
            }
            EXPECT_EQ(painted->second.geometry, label->geometry())
                << when << ": \"" << text << "\" shows where it stood before";
        }
}

// Starts the program with the model as its argument and checks the status row when start-up is
// done (before the main loop) and again inside the main loop, where inTheLoop then runs before
// the window closes.  afterStartUp and inTheLoop may add checks of their own.
void startWithModelAndExpectStatusRow(const std::string& model,
                                      const std::function<void(StrakelApplication*)>& afterStartUp,
                                      const std::function<void(StrakelApplication*)>& inTheLoop)
{
    std::vector<char> program(std::begin("Strakel"), std::end("Strakel"));
    std::vector<char> argument(model.begin(), model.end());
    argument.push_back('\0');
    char* argv[] = {program.data(), argument.data(), nullptr};
    int argc = 2;
    bool checked = false;
    paintedLabels.clear();
    qAddPreRoutine(recordLabelPaints);

    FloatingPointTrapsMasked contextCreation;
    const int code = strakelMain(argc, argv, [&](StrakelApplication* window) {
        trapFloatingPointFaults();
        keepGLDriversLoaded();
        // Start-up is done: the model is loaded and the main loop is about to take over.
        EXPECT_TRUE(statusRowNames(window, model));
        EXPECT_EQ(originalFacesLabel(window), "5804");
        expectStatusRowLaidOut(window, "after start-up", false);
        afterStartUp(window);
        QTimer::singleShot(0, [&checked, &inTheLoop, window] {
            QApplication::processEvents();
            expectStatusRowLaidOut(window, "in the main loop", true);
            inTheLoop(window);
            checked = true;
            window->close();
        });
        QTimer::singleShot(20000, [] { QApplication::exit(3); });
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    paintedLabels.clear();
}

QLabel* fileNameLabel(StrakelApplication* window)
{
    std::vector<QLabel*> labels;
    for (QObject* child : window->getProgressBar()->parentWidget()->children())
        if (QLabel* label = qobject_cast<QLabel*>(child))
            labels.push_back(label);
    return labels.size() > 1 ? labels[1] : nullptr;
}

// Resizes the window, which takes its new size at once (it is visible), and lays it out and draws
// it at that size.
void resizeWindow(StrakelApplication* window, int width, int height)
{
    window->resize(width, height);
    window->layOutNow();
}

} // namespace

TEST(StrakelWindowRender, WithAModelArgumentTheStatusRowIsLaidOutAndDrawnBeforeTheMainLoop)
{
    startWithModelAndExpectStatusRow(sampleModel("cow"), [](StrakelApplication*) {},
                                     [](StrakelApplication*) {});
}

TEST(StrakelWindowRender, ALongModelPathIsShortenedInTheStatusRowAndTheWindowKeepsItsSize)
{
    // The sample model under a folder path of over 250 characters.
    InTemporaryFolder temporary;
    const std::string folder =
        temporary.folder + "/" + std::string(120, 'f') + "-a-folder-with-a-long-name-" +
        std::string(100, 'g');
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string model = folder + "/cow.iv";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sampleModel("cow")), QString::fromStdString(model)));

    QString atStart;
    startWithModelAndExpectStatusRow(
        model,
        [&atStart](StrakelApplication* window) {
            EXPECT_EQ(window->size(), QSize(800, 600));
            QLabel* label = fileNameLabel(window);
            ASSERT_NE(label, nullptr);
            atStart = label->text();
            EXPECT_TRUE(atStart.startsWith(QChar(0x2026))) << atStart.toStdString();
            EXPECT_TRUE(atStart.endsWith("/cow.iv")) << atStart.toStdString();
        },
        [&atStart, &model](StrakelApplication* window) {
            EXPECT_EQ(window->size(), QSize(800, 600));
            QLabel* label = fileNameLabel(window);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), atStart);

            // A wider window shows more of the folder, and the narrower one the same again.
            resizeWindow(window, 1200, 600);
            EXPECT_TRUE(statusRowNames(window, model));
            EXPECT_GT(label->text().size(), atStart.size() + 20) << label->text().toStdString();
            expectStatusRowLaidOut(window, "at 1200 pixels", true);
            resizeWindow(window, 800, 600);
            EXPECT_EQ(window->size(), QSize(800, 600));
            EXPECT_EQ(label->text(), atStart);
            expectStatusRowLaidOut(window, "back at 800 pixels", true);
        });

    std::remove(model.c_str());
    ::rmdir(folder.c_str());
}
