#pragma once
// The main window of the Strakel demonstration: viewer, status row, menus and settings windows,
// and the one fixed scene graph they drive.
#include "FrameRateCounter.h"

#include <QMainWindow>

class QLabel;
class QMenu;
class QProgressBar;
class QWidget;
class SoAction;
class SoQtExaminerViewer;
class SoSeparator;

class StrakelApplication : public QMainWindow {
    Q_OBJECT

public:
    StrakelApplication();
    ~StrakelApplication() override;

    // Progress-bar handler installed as the library's progress callback (user data: the window).
    static void showProgress(void* userData, int value, int phase);
    // Frame-rate callback of the scene's callback node (user data: the window).
    static void fpsCallback(void* userData, SoAction* action);

    SoQtExaminerViewer* getViewer() const { return viewer; }
    SoSeparator* getSceneRoot() const { return root; }
    QProgressBar* getProgressBar() const { return progressBar; }
    FrameRateCounter& getFrameRateCounter() { return frameRate; }

private:
    void buildStatusRow(QWidget* central);
    void buildScene();
    void buildViewer();
    void buildFileMenu();

    QLabel* fpsLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QMenu* fileMenu = nullptr;
    SoQtExaminerViewer* viewer = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* faceLabel = nullptr;
    QLabel* builtFaceLabel = nullptr;
    QWidget* viewerContainer = nullptr;
    SoSeparator* root = nullptr;
    FrameRateCounter frameRate;

    bool blackBackground = true;
    bool buildWingedEdge = true;
    // Line width of the PDF line export; the export scales it by 0.4 (2.0 points by default).
    double pdfLineWidth = 5.0;
};
