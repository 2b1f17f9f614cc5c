// The main window: its central box (the viewer above the status row), the order in which the
// scene, menus and settings windows are built, and the progress and frame-rate handlers.
#include "StrakelApplication.h"

#include "ElidedFileName.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

// The library's meter labels and the stages the status row names for them.
const std::pair<const char*, const char*> stageNames[] = {
    {"SbHeModelVz::build", "Half-edge model"},
    {"SbCurvatureVz::from", "Curvature"},
    {"SbFlowFieldVz::reset", "Flow field"},
    {"SbFlowFieldVz::select", "Flow-field selection"},
    {"SoStreamlinerVz", "Streamliner"},
};

} // namespace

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
    // The rest of the row names the computation under way.
    stageLabel = new QLabel("", row);
    stageLabel->setObjectName("stageLabel");
    h->addWidget(stageLabel, 1);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(row);
    row->installEventFilter(this);
}

void StrakelApplication::showFileName(const QString& name)
{
    loadedFileName = name;
    fileNameLabel->setToolTip(name);
    // The row may shrink down to the file's own name: a narrower window shortens the folder.
    const QFontMetrics metrics = fileNameLabel->fontMetrics();
    const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    fileNameLabel->setMinimumWidth(width(elideFileName(name, 0, width)));
    fitFileName();
}

void StrakelApplication::fitFileName()
{
    if (loadedFileName.isEmpty())
        return;
    const QFontMetrics metrics = fileNameLabel->fontMetrics();
    const QString shown =
        elideFileName(loadedFileName, fileNameRoom(),
                      [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    if (shown != fileNameLabel->text())
        fileNameLabel->setText(shown);
}

int StrakelApplication::fileNameRoom() const
{
    QWidget* row = fileNameLabel->parentWidget();
    const QLayout* layout = row->layout();
    // Room for the largest texts the labels that change while the model stays show: a frame
    // rate of three digits and the longest stage name (a computation names its stage inside a
    // frame, where the row is not laid out again).  The counts change with the model, and the
    // name is fitted again then.
    QString widestStage;
    const QFontMetrics metrics = stageLabel->fontMetrics();
    for (const auto& name : stageNames) {
        const QString text = QString(name.second) + " ...";
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widestStage))
            widestStage = text;
    }
    const std::map<const QWidget*, QString> widest = {{fpsLabel, "000.0"},
                                                      {stageLabel, widestStage}};

    const QMargins margins = layout->contentsMargins();
    int room = row->contentsRect().width() - margins.left() - margins.right();
    int widgets = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget)
            continue;
        ++widgets;
        if (widget == fileNameLabel)
            continue;
        int wants = widget->sizeHint().width();
        const auto largest = widest.find(widget);
        if (largest != widest.end())
            wants = std::max(wants, widget->fontMetrics().horizontalAdvance(largest->second));
        room -= wants;
    }
    return room - layout->spacing() * std::max(widgets - 1, 0);
}

bool StrakelApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && fileNameLabel && watched == fileNameLabel->parentWidget())
        fitFileName();
    return QMainWindow::eventFilter(watched, event);
}

void StrakelApplication::layOutNow()
{
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (layout())
        layout()->activate();
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    repaint();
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
    QProgressBar* bar = window->progressBar;
    switch (phase) {
    case 0:
        // A computation with nothing to do reports a total of 0, which would turn the bar into a
        // busy indicator that runs until the next computation: it gets one step instead.
        bar->setMaximum(std::max(value, 1));
        bar->setValue(0);
        bar->repaint();
        break;
    case 1: {
        // Every item of a computation reports, a million times for a large model: the bar takes
        // only the values that change the percentage it shows (each costs the bar a layout of
        // its text).
        const long long range = std::max(bar->maximum() - bar->minimum(), 1);
        const auto percent = [&](int v) { return (v - bar->minimum()) * 100LL / range; };
        if (bar->value() < bar->minimum() || value >= bar->maximum() ||
            percent(value) != percent(bar->value()))
            bar->setValue(value);
        break;
    }
    case 2:
        bar->reset();
        window->stageLabel->clear();
        window->stageLabel->repaint();
        break;
    default:
        break;
    }
}

QString StrakelApplication::stageName(const char* label)
{
    const std::string text = label ? label : "";
    for (const auto& name : stageNames)
        if (text == name.first)
            return QString(name.second);
    return QString::fromStdString(text);
}

void StrakelApplication::showStage(void* userData, const char* label)
{
    StrakelApplication* window = static_cast<StrakelApplication*>(userData);
    window->stageLabel->setText(stageName(label) + " ...");
    window->stageLabel->repaint();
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
