// The File menu's exports in the running program, each through its save dialog: the mesh as VRML
// and Inventor, the lines as PDF and text, the PDF and TGA snapshots; cancelled dialogs, files
// that cannot be written and snapshots without lines.
#include "StrakelApplication.h"
#include "StrakelDriver.h"

#include "PdfTools.h"
#include "TestFiles.h"

#include "lines/SoLineOutput.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGLWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// What the save dialog showed.
struct SaveDialog {
    bool shown = false;
    std::string objectName, caption;
    QStringList filters;
    QWidget* parent = nullptr;
    bool saving = false;
    bool confirmsOverwrite = false;
};

// Answers the next modal widget, which must be a save dialog, with the file (an absolute path), or
// cancels it when file is empty; replace answers the question whether to replace a file.
void answerSaveDialog(const std::string& file, SaveDialog* seen, bool replace = false)
{
    answerNextModal([file, seen, replace](QWidget* modal) {
        QFileDialog* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "not a file dialog: " << modal->metaObject()->className();
            modal->close();
            return;
        }
        seen->shown = true;
        seen->objectName = dialog->objectName().toStdString();
        seen->caption = dialog->windowTitle().toStdString();
        seen->filters = dialog->nameFilters();
        seen->parent = dialog->parentWidget();
        seen->saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (file.empty()) {
            dialog->reject();
            return;
        }
        if (replace)
            answerNextModal([](QWidget* question) {
                QMessageBox* box = qobject_cast<QMessageBox*>(question);
                if (box && box->button(QMessageBox::Yes))
                    box->button(QMessageBox::Yes)->click();
                else
                    question->close();
            });
        QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            ADD_FAILURE() << "no file name edit";
            dialog->reject();
            return;
        }
        name->setText(QString::fromStdString(file));
        static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the choice
    });
}

// Answers every box titled "Error" while it lives, keeping their texts.
class ErrorBoxes {
public:
    ErrorBoxes() : timer(new QTimer)
    {
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this] {
            QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->windowTitle() != "Error")
                return;
            texts.push_back(box->text().toStdString());
            box->accept();
        });
        timer->start();
    }
    ~ErrorBoxes() { delete timer; }
    std::vector<std::string> texts;

private:
    QTimer* timer;
};

void trigger(StrakelApplication* window, const char* item)
{
    QAction* action = findItem(window, {"&File", item});
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
}

// Triangles of every shape in the file as Coin reads it; -1 when it cannot be read.
int trianglesInFile(const std::string& path)
{
    SoInput input;
    if (!input.openFile(path.c_str(), TRUE))
        return -1;
    SoSeparator* scene = SoDB::readAll(&input);
    if (!scene)
        return -1;
    scene->ref();
    int count = 0;
    SoCallbackAction action;
    action.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* data, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
           const SoPrimitiveVertex*) { ++*static_cast<int*>(data); },
        &count);
    action.apply(scene);
    scene->unref();
    return count;
}

// The ink's bounding box in a grey picture.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(int x, int y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < x0; }
};

Box inkBox(const GreyImage& image)
{
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) < 128)
                box.add(x, y);
    return box;
}

GreyImage greyOf(const QImage& picture)
{
    GreyImage grey;
    grey.width = picture.width();
    grey.height = picture.height();
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            grey.pixels.push_back(std::uint8_t(qGray(picture.pixel(x, y))));
    return grey;
}

// The TGA file as a grey picture, its header checked; empty when it is no such file.
GreyImage readTga(const std::string& path)
{
    const std::string bytes = readFile(path);
    GreyImage image;
    if (bytes.size() < 18)
        return image;
    const auto byte = [&bytes](int i) { return int(std::uint8_t(bytes[std::size_t(i)])); };
    const int width = byte(12) | byte(13) << 8, height = byte(14) | byte(15) << 8;
    EXPECT_EQ(byte(2), 3);     // uncompressed grey
    EXPECT_EQ(byte(16), 8);    // bits per pixel
    EXPECT_EQ(byte(17), 0x20); // top row first
    if (bytes.size() != 18 + std::size_t(width) * height)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.assign(bytes.begin() + 18, bytes.end());
    return image;
}

} // namespace

TEST(StrakelExportsRender, EachExportWritesWhatItsDialogChose)
{
    runStrakel({sampleModel("cow")}, [](StrakelApplication* window) {
        ErrorBoxes errors;
        // What the window shows, read right after each export's own render (a late resize of the
        // window may come with any dialog's events).
        QImage view;
        GreyImage viewGrey;
        Box viewInk;
        const auto readView = [&] {
            view = grabViewer(window);
            viewGrey = greyOf(view);
            viewInk = inkBox(viewGrey);
        };
        readView();
        ASSERT_FALSE(viewInk.empty());

        // The mesh, as VRML 2.0 and as Inventor 2.1: Coin reads the model's triangles back.
        const struct {
            const char* item;
            const char* filter;
            const char* leaf;
        } meshes[] = {
            {"Write &VRML File ...", "VRML 2.0 Files (*.wrl)", "cow.wrl"},
            {"Write &IV File ...", "Inventor 2.1 Files (*.iv)", "cow.iv"},
        };
        for (const auto& m : meshes) {
            const std::string path = outputPath(m.leaf);
            SaveDialog dialog;
            answerSaveDialog(path, &dialog);
            trigger(window, m.item);
            EXPECT_TRUE(dialog.shown) << m.item;
            EXPECT_EQ(dialog.filters, QStringList{m.filter}) << m.item;
            EXPECT_EQ(dialog.parent, nullptr) << m.item;
            EXPECT_EQ(dialog.objectName, "") << m.item;
            EXPECT_TRUE(dialog.saving) << m.item;
            EXPECT_TRUE(dialog.confirmsOverwrite) << m.item;
            EXPECT_EQ(trianglesInFile(path), 5804) << m.item;
        }

        // The lines as a PDF page: valid, inked across the page the drawing was fitted to.
        {
            const std::string path = outputPath("lines.pdf");
            SaveDialog dialog;
            answerSaveDialog(path, &dialog);
            trigger(window, "Write PDF File ...");
            readView();
            EXPECT_EQ(dialog.objectName, "save PDF file dialog");
            EXPECT_EQ(dialog.caption, "Choose a PDF file to save vector graphic to ...");
            EXPECT_EQ(dialog.filters, QStringList{"*.pdf"});
            EXPECT_EQ(dialog.parent, window);
            EXPECT_TRUE(dialog.saving);
            EXPECT_TRUE(pdfIsValid(path));
            SoLineOutput* output = findNode<SoLineOutput>(window->getSceneRoot());
            EXPECT_EQ(output->lineWidth.getValue(), 2.0f); // the window's PDF line width x 0.4
            EXPECT_EQ(output->steganoMode.getValue(), SoLineOutput::NO_STEGANO);
            const GreyImage page = renderPdfPage(path);
            const Box ink = inkBox(page);
            EXPECT_GT(page.inkCount(), 500);
            ASSERT_FALSE(ink.empty());
            EXPECT_LT(ink.x0, page.width / 20);
            EXPECT_GT(ink.x1, page.width - page.width / 20);
            EXPECT_LT(ink.y0, page.height / 20);
            EXPECT_GT(ink.y1, page.height - page.height / 20);
            // The page has the drawing's proportions.
            const double pageAspect = double(page.width) / page.height;
            const double viewAspect =
                double(viewInk.x1 - viewInk.x0 + 1) / (viewInk.y1 - viewInk.y0 + 1);
            EXPECT_NEAR(pageAspect, viewAspect, 0.1 * viewAspect);
        }

        // The lines as text: polylines of page coordinates in inches, blank lines between.  The
        // name is not ASCII: it reaches the file system as the dialog gave it.
        {
            const std::string path = outputPath("lines-\u00fc\u00df.txt");
            SaveDialog dialog;
            answerSaveDialog(path, &dialog);
            trigger(window, "Write TXT File ...");
            EXPECT_EQ(dialog.objectName, "save ASCII file dialog");
            EXPECT_EQ(dialog.caption, "Choose a TXT file to save vector graphic to ...");
            EXPECT_EQ(dialog.filters, QStringList{"*.txt"});
            EXPECT_EQ(dialog.parent, window);
            std::istringstream text(readFile(path));
            std::string line;
            int points = 0, polylines = 0, bad = 0;
            bool inPolyline = false;
            float maxX = 0, maxY = 0;
            while (std::getline(text, line)) {
                if (line.empty()) {
                    polylines += inPolyline;
                    inPolyline = false;
                    continue;
                }
                std::istringstream words(line);
                float x, y;
                std::string rest;
                if (!(words >> x >> y) || (words >> rest) || x < 0 || y < 0 || x > 8.2f ||
                    y > 8.2f) {
                    ++bad;
                    continue;
                }
                maxX = std::max(maxX, x), maxY = std::max(maxY, y);
                ++points;
                inPolyline = true;
            }
            EXPECT_EQ(bad, 0);
            EXPECT_GT(polylines, 20);
            EXPECT_GT(points, 500);
            EXPECT_NEAR(std::max(maxX, maxY), 8.2f - 0.0546667f, 0.01f);
        }

        // The PDF snapshot (Ctrl+S): one page whose ink covers what the window shows.
        {
            const std::string path = outputPath("snapshot.pdf");
            SaveDialog dialog;
            answerSaveDialog(path, &dialog);
            QApplication::setActiveWindow(window);
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
            readView();
            EXPECT_EQ(dialog.objectName, "save Vz-PDF file dialog");
            EXPECT_EQ(dialog.caption, "Choose a PDF file to save a snapshot to...");
            EXPECT_EQ(dialog.filters, QStringList{"*.pdf"});
            EXPECT_EQ(dialog.parent, window);
            EXPECT_TRUE(pdfIsValid(path));
            const GreyImage page = renderPdfPage(path);
            const Box ink = inkBox(page);
            ASSERT_FALSE(ink.empty());
            const double scale = double(page.width) / view.width();
            EXPECT_NEAR(page.height, view.height() * scale, 2.0);
            EXPECT_NEAR(ink.x0, viewInk.x0 * scale, 8.0);
            EXPECT_NEAR(ink.x1, viewInk.x1 * scale, 8.0);
            EXPECT_NEAR(ink.y0, viewInk.y0 * scale, 8.0);
            EXPECT_NEAR(ink.y1, viewInk.y1 * scale, 8.0);
        }

        // The TGA snapshot (its item stays disabled; the slot is called): the window's size,
        // strokes where the window shows them.
        {
            const std::string path = outputPath("snapshot.tga");
            SaveDialog dialog;
            answerSaveDialog(path, &dialog);
            window->writeLinesToTgaFileVz();
            readView();
            EXPECT_EQ(dialog.objectName, "save Vz-TGA file dialog");
            EXPECT_EQ(dialog.caption, "Choose a TGA file to save a snapshot to...");
            EXPECT_EQ(dialog.filters, QStringList{"*.tga"});
            EXPECT_EQ(dialog.parent, window);
            const GreyImage tga = readTga(path);
            ASSERT_EQ(tga.width, view.width());
            ASSERT_EQ(tga.height, view.height());
            EXPECT_GT(tga.inkCount(), 500);
            const Box ink = inkBox(tga);
            EXPECT_NEAR(ink.x0, viewInk.x0, 6);
            EXPECT_NEAR(ink.x1, viewInk.x1, 6);
            EXPECT_NEAR(ink.y0, viewInk.y0, 6);
            EXPECT_NEAR(ink.y1, viewInk.y1, 6);
            // Most stroke pixels of the snapshot are inked in the window too.
            int inked = 0, matched = 0;
            for (int y = 0; y < tga.height; ++y)
                for (int x = 0; x < tga.width; ++x)
                    if (tga.at(x, y) < 64) {
                        ++inked;
                        matched += viewGrey.darkestNear(x, y, 3) < 200;
                    }
            EXPECT_GT(matched, inked * 9 / 10);
        }
        EXPECT_TRUE(errors.texts.empty());
    });
}

TEST(StrakelExportsRender, CancelledAndFailedExportsWriteNothingAndSaySo)
{
    runStrakel({}, [](StrakelApplication* window) {
        ErrorBoxes errors;
        InTemporaryFolder here;
        const std::string folder = here.folder;
        const auto filesIn = [&folder] {
            std::vector<std::string> names;
            const CommandResult list = runCommand("ls -A '" + folder + "'");
            std::istringstream words(list.output);
            for (std::string name; words >> name;)
                names.push_back(name);
            return names;
        };

        // Cancelled dialogs: nothing written, no box.
        for (const char* item : {"Write &VRML File ...", "Write &IV File ...", "Write PDF File ...",
                                 "Write TXT File ...", "Vz PDF &Snapshot ..."}) {
            SaveDialog dialog;
            answerSaveDialog("", &dialog);
            trigger(window, item);
            EXPECT_TRUE(dialog.shown) << item;
        }
        SaveDialog tgaDialog;
        answerSaveDialog("", &tgaDialog);
        window->writeLinesToTgaFileVz();
        EXPECT_TRUE(tgaDialog.shown);
        EXPECT_TRUE(filesIn().empty());
        EXPECT_TRUE(errors.texts.empty());

        // No model, so no lines yet: the snapshots say so, and stay disarmed when lines come.
        const std::string early = folder + "/early.pdf", earlyTga = folder + "/early.tga";
        SaveDialog dialog;
        answerSaveDialog(early, &dialog);
        trigger(window, "Vz PDF &Snapshot ...");
        answerSaveDialog(earlyTga, &dialog);
        window->writeLinesToTgaFileVz();
        ASSERT_EQ(errors.texts.size(), 2u);
        EXPECT_NE(errors.texts[0].find(early), std::string::npos) << errors.texts[0];
        EXPECT_NE(errors.texts[1].find(earlyTga), std::string::npos) << errors.texts[1];
        window->openModelFile(QString::fromStdString(sampleModel("cow")));
        grabViewer(window);
        EXPECT_TRUE(filesIn().empty());

        // A folder that does not exist, and a device that is full: a box names the file, nothing
        // appears, and the program runs on.
        const std::string missing = folder + "/missing/out";
        const struct {
            const char* item; // null: the TGA slot
            std::string file;
            bool replace; // the dialog asks whether to replace an existing file
        } failures[] = {
            {"Write &VRML File ...", missing + ".wrl", false},
            {"Write &IV File ...", "/dev/full", true},
            {"Write PDF File ...", "/dev/full", true},
            {"Write TXT File ...", missing + ".txt", false},
            {"Vz PDF &Snapshot ...", "/dev/full", true},
            {nullptr, missing + ".tga", false},
        };
        errors.texts.clear();
        for (const auto& f : failures) {
            const std::string what = f.item ? f.item : "TGA";
            SaveDialog seen;
            answerSaveDialog(f.file, &seen, f.replace);
            if (f.item)
                trigger(window, f.item);
            else
                window->writeLinesToTgaFileVz();
            ASSERT_EQ(errors.texts.size(), 1u) << what;
            EXPECT_NE(errors.texts[0].find(f.file), std::string::npos) << errors.texts[0];
            errors.texts.clear();
        }
        EXPECT_TRUE(filesIn().empty());
        grabViewer(window);
        EXPECT_TRUE(filesIn().empty());
        EXPECT_TRUE(errors.texts.empty());

        // Then a good export still works.
        const std::string good = folder + "/good.pdf";
        answerSaveDialog(good, &dialog);
        trigger(window, "Vz PDF &Snapshot ...");
        EXPECT_TRUE(pdfIsValid(good));
        EXPECT_TRUE(errors.texts.empty());
    });
}
