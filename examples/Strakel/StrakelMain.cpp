#include "StrakelMain.h"

#include "StrakelApplication.h"
#include "base/support/ProgressMeter.h"
#include "strakelIcon.xpm"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

#include <GL/gl.h>
#include <QApplication>
#include <QPixmap>

int strakelMain(int& argc, char** argv, const std::function<void(StrakelApplication*)>& onShown)
{
    QApplication* app = new QApplication(argc, argv);
    StrakelApplication* window = new StrakelApplication;
    progressCallback = StrakelApplication::showProgress;
    progressUserData = window;

    window->resize(800, 600);
    window->setWindowTitle("Strakel Demonstration");
    window->setWindowIcon(QIcon(QPixmap(strakelIcon)));
    window->show();
    // Without a window manager (a virtual X server) the viewer is not redrawn after its first,
    // small size: let the window take its real size, then draw once.
    app->processEvents();
    window->getViewer()->render();

    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);

    if (onShown)
        onShown(window);
    SoQt::mainLoop();

    progressCallback = nullptr;
    progressUserData = nullptr;
    delete window;
    delete app;
    return 0;
}
