#pragma once
// The main window of the Strakel demonstration: viewer, status row, menus and settings windows,
// and the one fixed scene graph they drive.
#include "FrameRateCounter.h"

#include <Inventor/lists/SoNodeList.h>

#include <QMainWindow>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;
class QString;
class QWidget;
class SoAction;
class SoField;
class SoBaseColor;
class SoFlowFieldVz;
class SoGenerateCurvatureVz;
class SoGenerateFlowFieldVz;
class SoGenerateHeModelVz;
class SoGenerateSilhouette;
class SoGenerateWingedEdge;
class SoLineDensifierVz;
class SoLineHiddenLineRemover;
class SoLineOutput;
class SoLineOutputPdfVz;
class SoLineOutputTgaVz;
class SoLinePurifier;
class SoLineSettingsVz;
class SoLineShapeVz;
class SoLineThickener;
class SoLineThickenerVz;
class SoQtExaminerViewer;
class SoSeparator;
class SoStreamlinerVz;
class SoWingedEdge;
class SoWingedEdgeOutput;

class StrakelApplication : public QMainWindow {
    Q_OBJECT

public:
    StrakelApplication();
    ~StrakelApplication() override;

    // Progress-bar handler installed as the library's progress callback (user data: the window).
    static void showProgress(void* userData, int value, int phase);
    // Frame-rate callback of the scene's callback node (user data: the window).
    static void fpsCallback(void* userData, SoAction* action);

    // Loads the model file (a local 8-bit file name) in place of the current model.  Returns
    // true when the model was replaced; on any failure the current model stays and an "Error"
    // box tells the user.  An empty name only resets the scene.
    bool loadModel(const char* fileName);
    // The opening sequence for a chosen file: the File menu's dialog and the start-up argument
    // both end here.
    void openModelFile(const QString& fileName);
    // Refreshes the count labels from the winged-edge generator and the mesh modifier.
    void updateModelInfo();

    SoQtExaminerViewer* getViewer() const { return viewer; }
    SoSeparator* getSceneRoot() const { return root; }
    QProgressBar* getProgressBar() const { return progressBar; }
    FrameRateCounter& getFrameRateCounter() { return frameRate; }

public Q_SLOTS:
    void openFile();
    void resetScene();
    void changeBuildWEOnOffMode();

private:
    void buildStatusRow(QWidget* central);
    void buildScene();
    void buildViewer();
    void buildFileMenu();
    void applyStartValues();
    void showLoadError();
    // Keeps every transformation of the loaded model with a copy of its values as loaded.
    void rememberLoadedTransformations(SoNode* model);

    QLabel* fpsLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QMenu* fileMenu = nullptr;
    SoQtExaminerViewer* viewer = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* faceLabel = nullptr;
    QLabel* builtFaceLabel = nullptr;
    QWidget* viewerContainer = nullptr;

    // The scene root, referenced once by the window, and the nodes the window drives (not owned:
    // the scene keeps them alive).
    SoSeparator* root = nullptr;
    SoBaseColor* baseColor = nullptr;
    SoGenerateWingedEdge* wingedEdgeGenerator = nullptr;
    SoGenerateHeModelVz* heModelGenerator = nullptr;
    SoGenerateCurvatureVz* curvatureGenerator = nullptr;
    SoGenerateFlowFieldVz* flowFieldGenerator = nullptr;
    SoGenerateSilhouette* silhouette = nullptr;
    SoStreamlinerVz* streamliner = nullptr;
    // The mesh modifier's place (its node class is not part of the library yet).
    SoNode* meshModifier = nullptr;
    SoWingedEdge* wingedEdgeShape = nullptr;
    SoFlowFieldVz* flowFieldDisplay = nullptr;
    SoLineHiddenLineRemover* hiddenLineRemover = nullptr;
    SoLinePurifier* zigZagPurifier = nullptr;
    SoLinePurifier* shortSegmentPurifier = nullptr;
    SoLinePurifier* sharpAnglePurifier = nullptr;
    SoLineThickener* thickener = nullptr;
    SoLineThickenerVz* expressionThickener = nullptr;
    SoLineDensifierVz* densifier = nullptr;
    SoLineOutputTgaVz* tgaSnapshot = nullptr;
    SoLineOutputPdfVz* pdfSnapshot = nullptr;
    SoLineOutput* lineOutput = nullptr;
    SoWingedEdgeOutput* meshOutput = nullptr;
    SoLineShapeVz* strokeShape = nullptr;
    SoLineSettingsVz* lineSettings = nullptr;

    FrameRateCounter frameRate;

    bool blackBackground = true;
    bool buildWingedEdge = true;
    // Line width of the PDF line export; the export scales it by 0.4 (2.0 points by default).
    double pdfLineWidth = 5.0;

    // The transformations of the loaded model and, at the same positions, copies of their fields'
    // values as loaded, which a scene reset restores.
    SoNodeList loadedTransformations;
    std::vector<std::vector<std::unique_ptr<SoField>>> transformationsAsLoaded;
};
