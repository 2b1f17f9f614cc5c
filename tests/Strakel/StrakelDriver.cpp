#include "StrakelDriver.h"

#include "StrakelApplication.h"
#include "StrakelMain.h"

#include "FloatingPointTraps.h"
#include "RenderHarness.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/SoSceneManager.h>

#include <QApplication>
#include <QGLWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>

int runStrakel(const std::vector<std::string>& arguments,
               const std::function<void(StrakelApplication*)>& body)
{
    std::vector<std::string> words = {"Strakel"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int argc = int(words.size());

    // Mesa compiles code with infinities on purpose while Qt creates the viewer's GL context: the
    // traps are off until the window is up and on again for everything the test drives.
    FloatingPointTrapsMasked contextCreation;
    return strakelMain(argc, argv.data(), [&body](StrakelApplication* window) {
        trapFloatingPointFaults();
        keepGLDriversLoaded();
        QTimer::singleShot(0, [&body, window] {
            body(window);
            window->close();
        });
        // Guard against a body that never returns.
        QTimer::singleShot(120000, [] {
            ADD_FAILURE() << "the program did not end";
            QApplication::exit(3);
        });
    });
}

void keepGLDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                if (void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
                    dlclose(handle); // drops this reference only: the driver stays
            return 0;
        },
        nullptr);
}

std::string sampleModel(const std::string& stem)
{
    return std::string(STRAKEL_MODELS_DIR) + "/" + stem + ".iv";
}

std::vector<std::string> statusRowTexts(StrakelApplication* window)
{
    std::vector<std::string> texts;
    QWidget* row = window->getProgressBar()->parentWidget();
    for (QObject* child : row->children())
        if (QLabel* label = qobject_cast<QLabel*>(child))
            texts.push_back(label->text().toStdString());
    return texts;
}

namespace {

std::string statusText(StrakelApplication* window, size_t position)
{
    const std::vector<std::string> texts = statusRowTexts(window);
    return position < texts.size() ? texts[position] : std::string("?");
}

} // namespace

std::string fileLabel(StrakelApplication* window)
{
    return statusText(window, 1);
}

std::string originalFacesLabel(StrakelApplication* window)
{
    return statusText(window, 3);
}

std::string facesLabel(StrakelApplication* window)
{
    return statusText(window, 5);
}

testing::AssertionResult statusRowNames(StrakelApplication* window, const std::string& name)
{
    QLabel* label = nullptr;
    int position = 0;
    for (QObject* child : window->getProgressBar()->parentWidget()->children())
        if (QLabel* found = qobject_cast<QLabel*>(child))
            if (position++ == 1)
                label = found;
    if (!label)
        return testing::AssertionFailure() << "no file-name label";
    const QString full = QString::fromStdString(name);
    const QString text = label->text();
    const QString file = full.mid(full.lastIndexOf('/')); // "/" and the file's own name
    const bool shortened = text.startsWith(QChar(0x2026)) && text.endsWith(file) &&
                           full.endsWith(text.mid(1)) && text.size() < full.size();
    if (label->toolTip() != full)
        return testing::AssertionFailure() << "tooltip \"" << label->toolTip().toStdString()
                                           << "\", not \"" << name << "\"";
    if (text != full && !shortened)
        return testing::AssertionFailure() << "the row shows \"" << text.toStdString()
                                           << "\" for \"" << name << "\"";
    return testing::AssertionSuccess();
}

QMenu* findMenu(StrakelApplication* window, const std::vector<std::string>& path)
{
    QMenu* menu = nullptr;
    for (const std::string& title : path) {
        const QList<QAction*> actions = menu ? menu->actions() : window->menuBar()->actions();
        QMenu* next = nullptr;
        for (QAction* action : actions)
            if (action->menu() && action->text().toStdString() == title)
                next = action->menu();
        if (!next)
            return nullptr;
        menu = next;
    }
    return menu;
}

QAction* findItem(StrakelApplication* window, const std::vector<std::string>& path)
{
    if (path.size() < 2)
        return nullptr;
    QMenu* menu = findMenu(window, std::vector<std::string>(path.begin(), path.end() - 1));
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text().toStdString() == path.back())
            return action;
    return nullptr;
}

QImage grabViewer(StrakelApplication* window)
{
    // Queued events first (a late resize of the viewer, say), so the picture is of the window as
    // it stands and the frame read back covers the whole viewer.
    QApplication::processEvents();
    SoQtExaminerViewer* viewer = window->getViewer();
    viewer->render();
    QGLWidget* gl = qobject_cast<QGLWidget*>(viewer->getGLWidget());
    return gl ? gl->grabFrameBuffer() : QImage();
}

// The viewer's whole scene (its camera and headlight included) drawn offscreen on the viewer's
// background at a fixed size, in a GL context of the tests' own.  The window may still be settling
// its size after labels changed (a long file name widens them), which a read-back of the viewer
// would show as a new picture.
QImage sceneImage(StrakelApplication* window, RenderView& view)
{
    QApplication::processEvents();
    const RenderResult frame = view.render(window->getViewer()->getSceneManager()->getSceneGraph());
    if (frame.rgb.empty())
        return QImage();
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    for (int y = 0; y < frame.height; ++y) // the rows read back run bottom up
        std::memcpy(image.scanLine(frame.height - 1 - y),
                    frame.rgb.data() + std::size_t(y) * std::size_t(frame.width) * 3,
                    std::size_t(frame.width) * 3);
    return image;
}

QImage settledViewer(StrakelApplication* window)
{
    // One context for all the frames of one picture.
    RenderView view(400, 300, window->getViewer()->getBackgroundColor());
    if (!view.valid())
        return QImage();
    QImage last = sceneImage(window, view);
    for (int frame = 0; frame < 8; ++frame) {
        QImage next = sceneImage(window, view);
        if (next == last)
            break;
        last = std::move(next);
    }
    return last;
}

void answerNextModal(const std::function<void(QWidget*)>& answer)
{
    QTimer* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

MessageBoxAnswerer::MessageBoxAnswerer() : timer(new QTimer)
{
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this] {
        QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        modal.title = box->windowTitle().toStdString();
        modal.text = box->text().toStdString();
        modal.objectName = box->parentWidget() ? box->parentWidget()->objectName().toStdString()
                                               : std::string();
        ++modal.count;
        QAbstractButton* button = box->defaultButton();
        if (button)
            button->click();
        else
            box->accept();
    });
    timer->start();
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    delete timer;
}
