#include "StrakelMain.h"

#include "StrakelApplication.h"
#include "base/support/HeapRetention.h"
#include "base/support/ProgressMeter.h"
#include "strakelIcon.xpm"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

#include <GL/gl.h>
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int strakelMain(int& argc, char** argv, const std::function<void(StrakelApplication*)>& onShown)
{
    retainFreedHeapMemory(); // the frames reuse the driver's buffers instead of faulting them in
    QApplication* app = new QApplication(argc, argv);
    // The toolkit has taken its own options; what is left is at most one model file.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        std::fprintf(stderr, "usage: Strakel [model.iv]\n");
        delete app;
        return 2;
    }
    StrakelApplication* window = new StrakelApplication;
    progressCallback = StrakelApplication::showProgress;
    progressStageCallback = StrakelApplication::showStage;
    progressUserData = window;

    window->resize(800, 600);
    window->setWindowTitle("Strakel Demonstration");
    window->setWindowIcon(QIcon(QPixmap(strakelIcon)));
    window->show();
    // The window is mapped and exposed by the X server in its own time, later on a loaded
    // machine: wait for that (at most five seconds), so the window is laid out and drawn at its
    // real size before a model's long first frame keeps the event loop from doing it.
    QTimer patience;
    patience.setSingleShot(true);
    patience.start(5000);
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && patience.isActive())
        app->processEvents(QEventLoop::WaitForMoreEvents);
    app->processEvents();
    window->layOutNow();
    // Without a window manager (a virtual X server) the viewer is not redrawn after its first,
    // small size: draw once at the real size.
    window->getViewer()->render();

    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);

    // The run script's demonstration shows the strokes: it ticks "Show Streamlines:" as a user
    // would.
    if (qgetenv("STRAKEL_SHOW_STREAMLINES") == "1") {
        QCheckBox* showStrokes = window->findChild<QCheckBox*>("showStreamlines");
        if (showStrokes && !showStrokes->isChecked())
            showStrokes->click();
    }

    // A model named on the command line opens as a model chosen in the File menu's dialog does.
    if (arguments.size() == 2)
        window->openModelFile(arguments.at(1));

    if (onShown)
        onShown(window);
    SoQt::mainLoop();

    progressCallback = nullptr;
    progressStageCallback = nullptr;
    progressUserData = nullptr;
    delete window;
    delete app;
    return 0;
}
