// Opening models in the running program: the File menu's dialog, the start-up argument, failed
// loads that keep everything, file names, and the scene reset.
#include "StrakelApplication.h"
#include "StrakelDriver.h"
#include "StrakelMain.h"

#include "CaptureStdout.h"
#include "TestFiles.h"

#include "mesh/SoGenerateWingedEdge.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Pixels that are dark enough to be ink.
bool ink(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// Pixels that a person sees as marked on the white background: the strokes are blended, so most
// of them are grey rather than black.
bool marked(QRgb pixel)
{
    return qGray(pixel) < 240;
}

// The model's area in a frame where the mesh is drawn as faces: every pixel unlike the white
// background.
std::vector<bool> modelArea(const QImage& faces)
{
    std::vector<bool> area(size_t(faces.width()) * faces.height());
    for (int y = 0; y < faces.height(); ++y)
        for (int x = 0; x < faces.width(); ++x)
            area[size_t(y) * faces.width() + x] = faces.pixel(x, y) != qRgb(255, 255, 255);
    return area;
}

// Whether every pixel within r of (x, y) has the value (outside the picture counts as outside the
// model).
bool allWithin(const std::vector<bool>& area, int width, int height, int x, int y, int r, bool value)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int u = x + dx, v = y + dy;
            const bool inside = u >= 0 && v >= 0 && u < width && v < height &&
                                area[size_t(v) * width + u];
            if (inside != value)
                return false;
        }
    return true;
}

// What a line picture shows against the model's area: the outline pixels (inside, with a pixel
// outside next to them) that have ink within 3 pixels, and the marked pixels deep inside the
// area.
struct Ink {
    int outline = 0;
    int inkedOutline = 0;
    int inside = 0;
};

Ink inkAgainstArea(const QImage& lines, const std::vector<bool>& area)
{
    const int w = lines.width(), h = lines.height();
    Ink result;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!area[size_t(y) * w + x])
                continue;
            if (!allWithin(area, w, h, x, y, 1, true)) {
                ++result.outline;
                bool inked = false;
                for (int dy = -3; dy <= 3 && !inked; ++dy)
                    for (int dx = -3; dx <= 3 && !inked; ++dx) {
                        const int u = x + dx, v = y + dy;
                        inked = u >= 0 && v >= 0 && u < w && v < h && ink(lines.pixel(u, v));
                    }
                if (inked)
                    ++result.inkedOutline;
            } else if (allWithin(area, w, h, x, y, 4, true) && marked(lines.pixel(x, y))) {
                ++result.inside;
            }
        }
    return result;
}

// Answers the next modal widget, which must be the open-file dialog, with the file (or cancels it
// when the name is empty), checking the dialog on the way.
void chooseInDialog(StrakelApplication* window, const std::string& file)
{
    answerNextModal([window, file](QWidget* modal) {
        QFileDialog* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName().toStdString(), "open inventor file dialog");
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Choose an Inventor file to open ...");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Open Inventor (*.iv)"});
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->parentWidget(), window);
        if (file.empty()) {
            dialog->reject();
            return;
        }
        // Type the name into the file name field, as a user would.  selectFile() is no answer: it
        // leaves the field alone once the field has the focus, and whether the window system has
        // activated the dialog by the time this runs depends on the machine's speed.
        QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            ADD_FAILURE() << "no file name field";
            dialog->reject();
            return;
        }
        name->setText(QString::fromStdString(file));
        static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the choice
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << file;
            dialog->reject();
        }
    });
}

// How many pixels two pictures of one size differ in (all of them when the sizes differ).
long differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return long(std::max(a.width() * a.height(), b.width() * b.height()));
    long count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

void pressCtrlO(StrakelApplication* window)
{
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
}

// The loaded model: the one child of the winged-edge generator.
SoNode* loadedModel(StrakelApplication* window)
{
    SoGenerateWingedEdge* generator = findNode<SoGenerateWingedEdge>(window->getSceneRoot());
    return generator && generator->getNumChildren() == 1 ? generator->getChild(0) : nullptr;
}

// The identity of the working directory.
ino_t workingDirectory()
{
    struct stat here;
    return ::stat(".", &here) == 0 ? here.st_ino : 0;
}

} // namespace

TEST(StrakelLoadingRender, CtrlOOpensTheChosenModelWithSilhouettesAndStrokes)
{
    runStrakel({}, [](StrakelApplication* window) {
        const std::string cow = sampleModel("cow");
        int progressSeen = 0;
        QObject::connect(window->getProgressBar(), &QProgressBar::valueChanged,
                         [&progressSeen](int value) { progressSeen = std::max(progressSeen, value); });

        CaptureStdout console;
        chooseInDialog(window, cow);
        pressCtrlO(window);
        const std::string out = console.stop();

        EXPECT_NE(out.find("Reading file " + cow + " ... \n"), std::string::npos) << out;
        EXPECT_NE(out.find("Model loaded!\n"), std::string::npos) << out;
        EXPECT_TRUE(statusRowNames(window, cow));
        EXPECT_EQ(originalFacesLabel(window), "5804");
        EXPECT_EQ(facesLabel(window), "5804");
        EXPECT_GT(progressSeen, 0);
        QProgressBar* bar = window->getProgressBar();
        EXPECT_EQ(bar->value(), bar->minimum() - 1); // reset after the computations

        // The model's area from a frame of flat faces without lines, the line picture, and the
        // silhouettes alone (no strokes, no flow-field lines).
        SoSeparator* root = window->getSceneRoot();
        SoGenerateWingedEdge* generator = findNode<SoGenerateWingedEdge>(root);
        SoStreamlinerVz* streamliner = findNode<SoStreamlinerVz>(root);
        SoFlowFieldVz* flowLines = findNode<SoFlowFieldVz>(root);
        // The strokes start switched off: tick "Show Streamlines:" as the demo does.
        QCheckBox* showStrokes = window->findChild<QCheckBox*>("showStreamlines");
        ASSERT_NE(showStrokes, nullptr);
        showStrokes->click();
        const QImage lines = grabViewer(window);
        lines.save(STRAKEL_TEST_OUTPUT_DIR "/strakel-cow.png");
        generator->setVisualizationMode(2);
        const QImage faces = grabViewer(window);
        generator->setVisualizationMode(4);
        const std::vector<bool> area = modelArea(faces);
        streamliner->doComputation = FALSE;
        flowLines->sendLines = FALSE;
        const QImage silhouettes = grabViewer(window);
        streamliner->doComputation = TRUE;
        flowLines->sendLines = TRUE;

        const Ink withStrokes = inkAgainstArea(lines, area);
        const Ink withoutStrokes = inkAgainstArea(silhouettes, area);
        silhouettes.save(STRAKEL_TEST_OUTPUT_DIR "/strakel-cow-silhouettes.png");
        ASSERT_GT(withStrokes.outline, 500);
        // The silhouettes follow the outline ...
        EXPECT_GT(withStrokes.inkedOutline, withStrokes.outline * 8 / 10);
        EXPECT_GT(withoutStrokes.inkedOutline, withoutStrokes.outline * 8 / 10);
        // ... and the strokes put far more ink inside it.
        EXPECT_GT(withStrokes.inside, 3 * withoutStrokes.inside + 500);

        // A second model replaces the first.
        const std::string woody = sampleModel("woody");
        SoNode* first = loadedModel(window);
        chooseInDialog(window, woody);
        pressCtrlO(window);
        EXPECT_TRUE(statusRowNames(window, woody));
        EXPECT_EQ(originalFacesLabel(window), "1267");
        EXPECT_EQ(facesLabel(window), "1267");
        SoNode* second = loadedModel(window);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        EXPECT_EQ(std::string(second->getName().getString()), "GeometryNode");

        // A cancelled dialog changes nothing.
        const QImage before = settledViewer(window);
        chooseInDialog(window, "");
        pressCtrlO(window);
        EXPECT_EQ(loadedModel(window), second);
        EXPECT_TRUE(statusRowNames(window, woody));
        EXPECT_EQ(originalFacesLabel(window), "1267");
        const QImage after = settledViewer(window);
        EXPECT_TRUE(after == before) << differingPixels(before, after) << " pixels differ";
    });
}

TEST(StrakelLoadingRender, AFailedLoadShowsTheBoxAndKeepsEverything)
{
    InTemporaryFolder folder;
    const std::string dir = folder.folder;
    const std::string cowText = readFile(sampleModel("cow"));
    auto write = [&dir](const std::string& leaf, const std::string& text) {
        std::ofstream(dir + "/" + leaf, std::ios::binary) << text;
        return dir + "/" + leaf;
    };
    const std::string header = "#Inventor V2.1 ascii\nCoordinate3 { point [0 0 0, 1 0 0, 0 1 0] }\n";
    struct Case {
        const char* what;
        std::string file;
        std::string reason; // the box's second line
    };
    const std::string folderModel = dir + "/folder.iv";
    EXPECT_EQ(::mkdir(folderModel.c_str(), 0755), 0);
    const std::string far =
        write("far.iv", header + "IndexedTriangleStripSet { coordIndex [0 1 200000000] }");
    const std::string normals =
        write("normals.iv", header + "Normal { vector [0 0 1] } IndexedTriangleStripSet { "
                                     "coordIndex [0 1 2] normalIndex [0 0 90000000] }");
    const std::string counts =
        write("counts.iv", header + "TriangleStripSet { numVertices [3 90000000] }");
    const Case cases[] = {
        {"a 3DS file", write("woody.3ds", readFile(std::string(STRAKEL_DATA_DIR) + "/woody.3ds")),
         "Not an Inventor file: " + dir + "/woody.3ds"},
        {"a text file", write("notes.iv", "These are not the models you are looking for.\n"),
         "Not an Inventor file: " + dir + "/notes.iv"},
        {"a truncated Inventor file", write("half.iv", cowText.substr(0, cowText.size() / 2)),
         "Not a valid Inventor file: " + dir + "/half.iv"},
        {"a missing file", dir + "/missing.iv", "The file was not found: " + dir + "/missing.iv"},
        {"a missing folder", "/no such folder/cow.iv",
         "The file was not found: /no such folder/cow.iv"},
        {"a folder", folderModel, "The file cannot be read: " + folderModel},
        {"no shapes", write("empty.iv", header + "Material { diffuseColor 1 0 0 }"),
         "No geometry in " + dir + "/empty.iv"},
        {"points and lines only",
         write("points.iv", header + "PointSet { } LineSet { numVertices [2] }"),
         "No geometry in " + dir + "/points.iv"},
        {"an index past the points", far,
         "Index out of range in " + far + ": IndexedTriangleStripSet coordIndex 200000000 (3 points)"},
        {"a normal index past the normals", normals,
         "Index out of range in " + normals +
             ": IndexedTriangleStripSet normalIndex 90000000 (1 normals)"},
        {"vertex counts past the points", counts,
         "Index out of range in " + counts + ": TriangleStripSet numVertices 90000000 (3 points)"},
    };

    runStrakel({}, [&cases](StrakelApplication* window) {
        const std::string cow = sampleModel("cow");
        window->openModelFile(QString::fromStdString(cow));
        SoGenerateFlowFieldVz* flow = findNode<SoGenerateFlowFieldVz>(window->getSceneRoot());
        ASSERT_NE(flow, nullptr);
        const ChangeStamp stamp = flow->flowField.changeStamp;
        SoNode* model = loadedModel(window);
        const ino_t here = workingDirectory();

        for (const Case& c : cases) {
            // Events still queued from earlier (a late resize, say) are handled before the picture
            // is taken, so the comparison sees only what the failed load did.
            QApplication::processEvents();
            const QImage picture = settledViewer(window);
            MessageBoxAnswerer boxes;
            CaptureStdout console;
            window->openModelFile(QString::fromStdString(c.file));
            const std::string out = console.stop();
            EXPECT_EQ(boxes.seen().count, 1) << c.what;
            EXPECT_EQ(boxes.seen().title, "Error") << c.what;
            // The old text first; the reason on a line of its own.
            EXPECT_EQ(boxes.seen().text, "Wrong filename! Try again ...\n" + c.reason) << c.what;
            EXPECT_EQ(boxes.seen().objectName, "mainWindow") << c.what;
            EXPECT_EQ(out.find("Model loaded!"), std::string::npos) << c.what;
            EXPECT_EQ(loadedModel(window), model) << c.what;
            EXPECT_TRUE(statusRowNames(window, cow)) << c.what;
            EXPECT_EQ(originalFacesLabel(window), "5804") << c.what;
            EXPECT_EQ(flow->flowField.changeStamp, stamp) << c.what;
            EXPECT_EQ(workingDirectory(), here) << c.what;
            EXPECT_TRUE(settledViewer(window) == picture) << c.what;
        }

        // loadModel itself reports a missing name on the console, with the box.
        MessageBoxAnswerer boxes;
        CaptureStdout console;
        EXPECT_FALSE(window->loadModel("/no such folder/cow.iv"));
        const std::string out = console.stop();
        EXPECT_EQ(boxes.seen().count, 1);
        EXPECT_EQ(out, "Reading file /no such folder/cow.iv ... \n"
                       "could not change to directory /no such folder\n"
                       "Cannot load /no such folder/cow.iv ...\n");
        EXPECT_EQ(loadedModel(window), model);
    });
}

TEST(StrakelLoadingRender, NamesOutsideAsciiAndWithoutAFolderLoad)
{
    InTemporaryFolder folder;
    const std::string woody = sampleModel("woody");
    // Made through the toolkit's own file-name encoding, as a user's file would be.
    const QString wide = QString::fromStdString(folder.folder) + QString::fromUtf8("/Kühe und Öl.iv");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(woody), wide));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(woody), "plain.iv"));

    runStrakel({}, [&wide, &folder](StrakelApplication* window) {
        MessageBoxAnswerer boxes;
        window->openModelFile(wide);
        EXPECT_EQ(boxes.seen().count, 0);
        EXPECT_TRUE(statusRowNames(window, wide.toStdString()));
        EXPECT_EQ(originalFacesLabel(window), "1267");

        // A bare name opens from the working directory, which stays.
        SoNode* before = loadedModel(window);
        const ino_t here = workingDirectory();
        EXPECT_TRUE(window->loadModel("plain.iv"));
        EXPECT_NE(loadedModel(window), before);
        EXPECT_EQ(workingDirectory(), here);

        // A working directory that cannot be named (it was removed) is left alone: the model
        // opens by its full name, and the error printer says why.
        const std::string gone = folder.folder + "/gone";
        ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(gone.c_str()), 0);
        ASSERT_EQ(::rmdir(gone.c_str()), 0);
        const ino_t removed = workingDirectory();
        before = loadedModel(window);
        CaptureStdout errors(STDERR_FILENO);
        EXPECT_TRUE(window->loadModel(sampleModel("cow").c_str()));
        const std::string err = errors.stop();
        EXPECT_EQ(err.find("_getcwd error"), 0u) << err;
        EXPECT_NE(loadedModel(window), before);
        EXPECT_EQ(workingDirectory(), removed);
        EXPECT_EQ(::chdir(folder.folder.c_str()), 0);
        EXPECT_EQ(boxes.seen().count, 0);
    });
}

TEST(StrakelLoadingRender, TheStartUpArgumentOpensAModelAsTheDialogDoes)
{
    const std::string cow = sampleModel("cow");
    bool ran = false;
    EXPECT_EQ(runStrakel({cow}, [&ran, &cow](StrakelApplication* window) {
                  ran = true;
                  EXPECT_TRUE(statusRowNames(window, cow));
                  EXPECT_EQ(originalFacesLabel(window), "5804");
                  EXPECT_EQ(facesLabel(window), "5804");
                  ASSERT_NE(loadedModel(window), nullptr);
                  EXPECT_EQ(std::string(loadedModel(window)->getName().getString()),
                            "GeometryNode");
              }),
              0);
    EXPECT_TRUE(ran);

    // More than one argument: the usage, and no window.
    ran = false;
    CaptureStdout errors(STDERR_FILENO);
    EXPECT_EQ(runStrakel({cow, cow}, [&ran](StrakelApplication*) { ran = true; }), 2);
    const std::string err = errors.stop();
    EXPECT_NE(err.find("usage: Strakel [model.iv]\n"), std::string::npos) << err;
    EXPECT_FALSE(ran);
}

TEST(StrakelLoadingRender, ResetSceneRestoresTheModelsOwnTransformations)
{
    InTemporaryFolder folder;
    const std::string strips = readFile(sampleModel("woody"));
    // The sample file's geometry, moved and turned by transformations of its own, one of them
    // below a switch that draws nothing.
    const std::string body = strips.substr(strips.find('\n') + 1);
    std::ofstream(folder.folder + "/moved.iv")
        << "#Inventor V2.1 ascii\nSeparator {\n"
           "Switch { whichChild -1 DEF Hidden Transform { scaleFactor 2 2 2 } }\n"
           "DEF Moved Transform { translation 3 0 0 rotation 0 1 0 0.5 }\n"
        << body << "}\n";

    runStrakel({}, [&folder](StrakelApplication* window) {
        ASSERT_TRUE(window->loadModel((folder.folder + "/moved.iv").c_str()));
        SoNode* model = loadedModel(window);
        ASSERT_NE(model, nullptr);
        SoSearchAction search;
        search.setName("Moved");
        search.setSearchingAll(TRUE);
        search.apply(model);
        ASSERT_NE(search.getPath(), nullptr);
        SoTransform* moved = static_cast<SoTransform*>(search.getPath()->getTail());
        search.reset();
        search.setName("Hidden");
        search.setSearchingAll(TRUE);
        search.apply(model);
        ASSERT_NE(search.getPath(), nullptr);
        SoTransform* hidden = static_cast<SoTransform*>(search.getPath()->getTail());

        moved->translation = SbVec3f(9, 9, 9);
        moved->scaleFactor = SbVec3f(5, 5, 5);
        hidden->scaleFactor = SbVec3f(7, 7, 7);
        window->resetScene();
        EXPECT_EQ(moved->translation.getValue(), SbVec3f(3, 0, 0));
        EXPECT_TRUE(moved->rotation.getValue().equals(SbRotation(SbVec3f(0, 1, 0), 0.5f), 1e-6f));
        EXPECT_EQ(moved->scaleFactor.getValue(), SbVec3f(1, 1, 1));
        EXPECT_EQ(hidden->scaleFactor.getValue(), SbVec3f(2, 2, 2));
    });
}
