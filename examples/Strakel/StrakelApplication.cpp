// The main window: its central box (the viewer above the status row), the order in which the
// scene, menus and settings windows are built, and the progress and frame-rate handlers.
#include "StrakelApplication.h"

#include "mesh/initLibraryClasses.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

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
    // Menus and settings windows, in this order: the check items' slots render frames with the
    // values set so far.
    buildFileMenu();
    buildModelInfoWindow();
    buildModelSettingsMenu();
    buildSubdivisionWindow();
    buildCurvatureWindow();
    buildModelOptionsMenu();
    buildVisualizationWindow();
    buildLineSettingsWindow();
    buildStreamlinerWindow();
    buildFlowFieldWindow();
    buildAppearanceMenu();
    buildVisibilityMenu();
    buildArtifactsMenu();
    buildViewOptionsMenu();
    buildHelpMenu();
}

StrakelApplication::~StrakelApplication()
{
    delete viewer;
    loadedTransformations.truncate(0);
    transformationsAsLoaded.clear();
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

void StrakelApplication::buildViewer()
{
    viewer = new SoQtExaminerViewer(viewerContainer, nullptr, TRUE, SoQtFullViewer::BUILD_ALL,
                                    SoQtViewer::BROWSER);
    viewer->setCameraType(SoOrthographicCamera::getClassTypeId());
    viewer->setDecoration(FALSE);
    viewer->setSceneGraph(root);
    viewer->show();
}

void StrakelApplication::showProgress(void* userData, int value, int phase)
{
    StrakelApplication* window = static_cast<StrakelApplication*>(userData);
    switch (phase) {
    case 0:
        // A computation with nothing to do reports a total of 0, which would turn the bar into a
        // busy indicator that runs until the next computation: it gets one step instead.
        window->progressBar->setMaximum(std::max(value, 1));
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
