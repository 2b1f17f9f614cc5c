#include "StrakelApplication.h"

#include "mesh/initLibraryClasses.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QVBoxLayout>

StrakelApplication::StrakelApplication() : QMainWindow(nullptr, Qt::Window)
{
    setObjectName("mainWindow");
    blackBackground = true;
    buildWingedEdge = true;

    SoQt::init(this);
    initLibraryClasses();

    // Central box: the viewer's container above the status row.
    QWidget* central = new QWidget(this);
    QVBoxLayout* box = new QVBoxLayout(central);
    box->setSpacing(5);
    viewerContainer = new QWidget(central);
    box->addWidget(viewerContainer, 1);
    buildStatusRow(central);
    setCentralWidget(central);

    buildScene();
    buildViewer();
    buildFileMenu();
    // Then, in this order: the Model Information window, the Model Settings menu, the Subdivision
    // and Curvature Mode Settings windows, the Model Options menu, the Visualization Mode, Line,
    // Streamliner and Flow-Field windows, the Appearance, Visibility and Artifacts menus, the View
    // Options and Help menus.
}

StrakelApplication::~StrakelApplication()
{
    delete viewer;
    if (root)
        root->unref();
}

void StrakelApplication::buildStatusRow(QWidget* central)
{
    QWidget* row = new QWidget(central);
    QHBoxLayout* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new QLabel("File:", row));
    fileNameLabel = new QLabel("(none)", row);
    h->addWidget(fileNameLabel);
    h->addWidget(new QLabel("Original Faces:", row));
    builtFaceLabel = new QLabel("0", row);
    h->addWidget(builtFaceLabel);
    h->addWidget(new QLabel("Faces:", row));
    faceLabel = new QLabel("0", row);
    h->addWidget(faceLabel);
    h->addWidget(new QLabel("Fps:", row));
    fpsLabel = new QLabel("0", row);
    fpsLabel->setObjectName("fpsLabel");
    h->addWidget(fpsLabel);
    progressBar = new QProgressBar(row);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    h->addWidget(progressBar);
    h->addWidget(new QLabel("", row), 1);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(row);
}

void StrakelApplication::buildScene()
{
    // Stand-in scene until the full graph exists: the frame counter and a placeholder cone.
    root = new SoSeparator;
    root->ref();
    SoCallback* frameCounter = new SoCallback;
    frameCounter->setCallback(fpsCallback, this);
    root->addChild(frameCounter);
    SoSeparator* model = new SoSeparator;
    model->setName("ModelNode");
    model->addChild(new SoCone);
    root->addChild(model);
}

void StrakelApplication::buildViewer()
{
    viewer = new SoQtExaminerViewer(viewerContainer, nullptr, TRUE, SoQtFullViewer::BUILD_ALL,
                                    SoQtViewer::BROWSER);
    viewer->setCameraType(SoOrthographicCamera::getClassTypeId());
    viewer->setDecoration(FALSE);
    viewer->setSceneGraph(root);
    viewer->show();
}

void StrakelApplication::buildFileMenu()
{
    fileMenu = menuBar()->addMenu("&File");
    QAction* quit = fileMenu->addAction("&Quit", this, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
}

void StrakelApplication::showProgress(void* userData, int value, int phase)
{
    StrakelApplication* window = static_cast<StrakelApplication*>(userData);
    switch (phase) {
    case 0:
        window->progressBar->setMaximum(value);
        window->progressBar->setValue(0);
        break;
    case 1:
        window->progressBar->setValue(value);
        break;
    case 2:
        window->progressBar->reset();
        break;
    default:
        break;
    }
}

void StrakelApplication::fpsCallback(void* userData, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    // Counting frames is a side effect: keep render caches from skipping this node.
    SoCacheElement::invalidate(action->getState());
    StrakelApplication* window = static_cast<StrakelApplication*>(userData);
    double rate = 0.0;
    if (window->frameRate.frame(rate))
        window->fpsLabel->setText(QString::number(rate, 'f', 1));
}
