#pragma once
// The main window of the Strakel demonstration: viewer, status row, menus and settings windows,
// and the one fixed scene graph they drive.
#include "FrameRateCounter.h"

#include <Inventor/lists/SoNodeList.h>

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LineSthScalarEngineVz;
class QByteArray;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSlider;
class QSpinBox;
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

    // Called with the slot's name and its argument (empty when it has none) at the start of every
    // slot of the settings windows, when set; tests set it before the window is built to see the
    // calls of construction.
    static std::function<void(const char* slot, const std::string& argument)> slotSpy;

    // The most faces a mesh may get from the dividing and subdivision steps: a step count that
    // would make more from the model's faces is refused.
    static double faceLimit();

public Q_SLOTS:
    void openFile();
    void resetScene();
    void changeBuildWEOnOffMode();

    // Slots of the settings windows' widgets.
    void changeAdaptiveSubdivisionSteps(int steps);
    void changeAdaptiveSubdivisionMode(int index);
    void changeSubdivisionSteps(int steps);
    void changeSubdivisionMode(int index);
    void changeDividingSteps(int steps);
    void changeDividingMode(int index);
    void changeSmoothingSteps(int steps);
    void changeSmoothingSpeed();
    void changeSharpEdgesAngle(int angle);
    void changeSharpAngleMode(bool on);
    void changePolygonationMode(bool on);
    void changeVisualizationMode(int index);
    void changeLsGLlines(bool on);
    void changeLSlineMode(int index);
    void changeLsRebalance(bool on);
    void changeLsLineWidth();
    void changeLsMaxLineWidth();
    void changeLsMinDistance();
    void changeLsMaxDistance();
    void changeSilhouetteVis(bool on);
    void changeSilhouetteSharpAngle(int angle);
    void changeSilhouetteThickness();
    void changeStreamlinerVis(bool on);
    void changeStreamlinerThickness();
    void changeStreamlinerDensity();
    void changeSSepDistance(const QString& text);
    void changeSProbeDistance(const QString& text);
    void changeSSharpEdge(const QString& text);
    void changeSSharpEdgeState(bool on);
    void changeSMaxBend(const QString& text);
    void changeSMaxBendState(bool on);
    void changeSMinLength(const QString& text);
    void changeSMinLengthState(bool on);
    void changeSMaxLength(const QString& text);
    void changeSMaxLengthState(bool on);
    void changeSStepSize(const QString& text);
    void changeSTaper(int index);
    void changeStreamliner();
    void changeFlowfieldVis(bool on);
    void changeFlowfieldMode(int mode);
    void changeFlowfieldSelect();
    void changeFlowfieldTolerance(int value);
    void changeFlowfieldReset();
    void changeFlowfieldOptimize();
    void changeFlowfieldRelax();
    void changeFlowfieldUnify();
    void changeFlowfieldRot();
    void changeCurvatureMode(int index);

private:
    void buildStatusRow(QWidget* central);
    void buildScene();
    void buildViewer();
    void buildFileMenu();
    void applyStartValues();
    // The settings windows, each built hidden with its widgets and starting values.
    void buildModelInfoWindow();
    void buildSubdivisionWindow();
    void buildCurvatureWindow();
    void buildVisualizationWindow();
    void buildLineSettingsWindow();
    void buildStreamlinerWindow();
    void buildFlowFieldWindow();
    // A hidden top-level window of the main window with the caption.
    QMainWindow* makeSettingsWindow(const char* caption);
    // The steps after a mesh setting changed: the mesh is modified anew, the half-edge model
    // rebuilt, the view drawn and the counts refreshed.
    void meshTail();
    void touchMeshAgain();
    // Whether the new count of one step spin box, with the other two, keeps the mesh within the
    // face limit; if not, a box says so and the spin box goes back to the count it accepted last.
    bool acceptSteps(QSpinBox* spin, int& accepted, int steps);
    // Compiles a stroke expression for its node; an expression the engine rejects shows the
    // engine's messages in an "Error" box as well.
    void checkExpression(LineSthScalarEngineVz& engine, const QByteArray& text);
    // The tolerance slider's value as a fraction of its maximum.
    float toleranceFraction() const;
    // Whether a model is loaded (the half-edge model has triangles): the flow-field buttons do
    // nothing without one.
    bool haveModel() const;
    void showLoadError();
    // Keeps every transformation of the loaded model with a copy of its values as loaded.
    void rememberLoadedTransformations(SoNode* model);

    QLabel* fpsLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QMenu* fileMenu = nullptr;
    SoQtExaminerViewer* viewer = nullptr;
    QMainWindow* modelInfoWindow = nullptr;
    QMainWindow* subdivisionWindow = nullptr;
    QMainWindow* lineSettingsWindow = nullptr;
    QMainWindow* streamlinerWindow = nullptr;
    QMainWindow* flowFieldWindow = nullptr;
    QMainWindow* visualizationWindow = nullptr;
    QMainWindow* curvatureWindow = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* faceLabel = nullptr;
    QLabel* builtFaceLabel = nullptr;
    // Model Information.
    QLabel* objectLabel = nullptr;
    QLabel* modelFaceLabel = nullptr;
    QLabel* edgeLabel = nullptr;
    QLabel* vertexLabel = nullptr;
    // The settings widgets that slots read.
    QLineEdit* smoothingSpeedEdit = nullptr;
    QLineEdit* lineWidthEdit = nullptr;
    QLineEdit* maxLineWidthEdit = nullptr;
    QLineEdit* minDistanceEdit = nullptr;
    QLineEdit* maxDistanceEdit = nullptr;
    QLineEdit* silhouetteThicknessEdit = nullptr;
    QLineEdit* strokeThicknessEdit = nullptr;
    QLineEdit* strokeDensityEdit = nullptr;
    QLineEdit* separationEdit = nullptr;
    QLineEdit* probeEdit = nullptr;
    QLineEdit* sharpEdgeEdit = nullptr;
    QLineEdit* maxBendEdit = nullptr;
    QLineEdit* minLengthEdit = nullptr;
    QLineEdit* maxLengthEdit = nullptr;
    QLineEdit* stepSizeEdit = nullptr;
    QLineEdit* radiusEdit = nullptr;
    QLineEdit* costEdit = nullptr;
    QLineEdit* angleEdit = nullptr;
    QComboBox* lineModeCombo = nullptr;
    QComboBox* selectionCombo = nullptr;
    QSlider* toleranceSlider = nullptr;
    // The step spin boxes and the step counts they last had accepted.
    QSpinBox* dividingStepsSpin = nullptr;
    QSpinBox* adaptiveStepsSpin = nullptr;
    QSpinBox* subdivisionStepsSpin = nullptr;
    int dividingStepsAccepted = 0;
    int adaptiveStepsAccepted = 0;
    int subdivisionStepsAccepted = 0;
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
