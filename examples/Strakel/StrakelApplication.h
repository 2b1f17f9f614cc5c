#pragma once
// The main window of the Strakel demonstration: viewer, status row, menus and settings windows,
// and the one fixed scene graph they drive.
#include "FrameRateCounter.h"

#include <Inventor/lists/SoNodeList.h>

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LineSthScalarEngineVz;
class QAction;
class QByteArray;
class QCheckBox;
class QComboBox;
class QKeySequence;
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
class SoModifyWingedEdge;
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
    // The bar and the stage are drawn at once: the computations run inside a frame, where the
    // event loop draws nothing.
    static void showProgress(void* userData, int value, int phase);
    // Stage handler installed as the library's stage callback: the status row names the
    // computation that starts (its meter's label) until it is done.
    static void showStage(void* userData, const char* label);
    // The name the status row gives the computation with the meter label.
    static QString stageName(const char* label);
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
    // Lays the window out at once and draws it: a load runs while the event loop waits, so the
    // layouts its new texts ask for, and their painting, would otherwise wait for the loop.
    void layOutNow();
    // Shows the model file's name in the status row, shortened to the room the row leaves it
    // (the file's own name always whole), with the full name as the label's tooltip.
    void showFileName(const QString& fileName);

    SoQtExaminerViewer* getViewer() const { return viewer; }
    SoSeparator* getSceneRoot() const { return root; }
    QProgressBar* getProgressBar() const { return progressBar; }
    FrameRateCounter& getFrameRateCounter() { return frameRate; }
    bool getBlackBackground() const { return blackBackground; }
    bool getBuildWingedEdge() const { return buildWingedEdge; }

    // Called with the slot's name and its argument (empty when it has none) at the start of every
    // slot of the settings windows, when set; tests set it before the window is built to see the
    // calls of construction.
    static std::function<void(const char* slot, const std::string& argument)> slotSpy;

    // The most faces a mesh may get from the dividing and subdivision steps: a step count that
    // would make more from the model's faces is refused.
    static double faceLimit();

public Q_SLOTS:
    void about();
    void openFile();
    void resetScene();
    // Check items: each receives its item's id, sets the item's check mark from its own toggle,
    // applies it and flips the toggle.
    void generateWingedEdge(int id);
    void changeBuildWEOnOffMode();
    void connectObjects(int id);
    void changeBackgroundMode(int id);
    void changeObjectsVisibilityMode(int id);
    void changeAntialiasingMode(int id);
    void changeLineCrackMode(int id);
    void changeBackfacesMode(int id);
    void changeSilhouetteVisibilityMode(int id);
    void changeCameraStaticMode(int id);
    void changeMeshZigZagMode(int id);
    void changeTriagleChunkMode(int id);
    void changeLineZigZagMode(int id);
    void changeShortEdgesMode(int id);
    void changeSharpAnglesMode(int id);
    // Connected to nothing.
    void changeLineStyleMode(bool on);
    void changeLineStripMode(bool on);
    // Exports, each through a save dialog; a file that was not written is reported in a box.
    void writeWingedEdgeToVRMLFile();
    void writeWingedEdgeToIVFile();
    void writeLinesToASCIIFile();
    void writeLinesToPDFFile();
    void writeLinesToTgaFileVz();
    void writeLinesToPdfFileVz();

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

public:
    // The line colours and the viewer's background from blackBackground (no render).
    void applyBackgroundMode();

protected:
    // Fits the file name to the status row again whenever the row changes its width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStatusRow(QWidget* central);
    // The width the status row leaves the file name: the row's width less what its other
    // widgets take, with room kept for the largest texts the changing labels show.
    int fileNameRoom() const;
    // Sets the file-name label's text from fileName for the room it now has.
    void fitFileName();
    void buildScene();
    void buildViewer();
    void buildFileMenu();
    void buildModelSettingsMenu();
    void buildModelOptionsMenu();
    void buildAppearanceMenu();
    void buildVisibilityMenu();
    void buildArtifactsMenu();
    void buildViewOptionsMenu();
    void buildHelpMenu();
    // The settings windows, hidden until their menu items show them.
    void buildModelInfoWindow();
    void buildSubdivisionWindow();
    void buildCurvatureWindow();
    void buildVisualizationWindow();
    void buildLineSettingsWindow();
    void buildStreamlinerWindow();
    void buildFlowFieldWindow();
    // A hidden settings window with the caption.
    QMainWindow* settingsWindow(const char* caption);

    // A checkable submenu with a tear-off handle, under the main window.
    QMenu* checkMenu();
    // Adds a check item with the id to the submenu; triggering it calls slot with the id.
    void addCheckItem(QMenu* menu, std::map<int, QAction*>& items, int id, const char* text,
                      const QKeySequence& shortcut, void (StrakelApplication::*slot)(int));
    // Triggers every item once, in id order, as a click would.
    static void activateCheckItems(const std::map<int, QAction*>& items);
    // Sets the check mark of the item with the id (when there is one).
    static void setItemCheck(const std::map<int, QAction*>& items, int id, bool checked);
    // The mesh modifier's touch, the half-edge rebuild, a render and the count labels.
    void meshTail();

    // Asks for a file name to save to; empty when cancelled.
    QString askSaveFileName(QWidget* parent, const char* objectName, const char* caption,
                            const char* filter);
    // After the render that should have written the file: whether it was; if not, says so in an
    // "Error" box.  The caller has disarmed the node.
    bool checkWritten(const QString& fileName, bool armed, bool written);
    // Touches the mesh modifier and clears the half-edge model's built flag.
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
    // The "Error" box of a failed load, with the reason on its second line.
    void showLoadError(const QString& reason);
    // Keeps every transformation of the loaded model with a copy of its values as loaded.
    void rememberLoadedTransformations(SoNode* model);

    QLabel* fpsLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* stageLabel = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* modelOptionsMenu = nullptr;
    QMenu* modelSettingsMenu = nullptr;
    QMenu* appearanceMenu = nullptr;
    QMenu* visibilityMenu = nullptr;
    QMenu* artifactsMenu = nullptr;
    QMenu* viewOptionsMenu = nullptr;
    QMenu* helpMenu = nullptr;
    SoQtExaminerViewer* viewer = nullptr;
    QMainWindow* modelInfoWindow = nullptr;
    QMainWindow* subdivisionWindow = nullptr;
    QMainWindow* lineSettingsWindow = nullptr;
    QMainWindow* streamlinerWindow = nullptr;
    QMainWindow* flowFieldWindow = nullptr;
    QMainWindow* visualizationWindow = nullptr;
    QMainWindow* curvatureWindow = nullptr;
    QLabel* fileNameLabel = nullptr;
    QString loadedFileName; // the loaded model's full name; empty before the first load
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
    SoModifyWingedEdge* meshModifier = nullptr;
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
    // The check items of each submenu by id.
    std::map<int, QAction*> modelSettingsItems;
    std::map<int, QAction*> appearanceItems;
    std::map<int, QAction*> visibilityItems;
    std::map<int, QAction*> artifactsItems;
    // Each check slot's next check state.  They belong to the window (a process holds one), so
    // every window starts from the same checks.
    bool nextWingedEdge = true;
    bool nextConnectObjects = false;
    bool nextBackground = false;
    bool nextObjectsVisibility = false;
    bool nextAntialiasing = true;
    bool nextLineCrack = true;
    bool nextBackfaces = true;
    bool nextSilhouetteVisibility = true;
    bool nextCameraStatic = false;
    bool nextMeshZigZag = true;
    bool nextTriangleChunk = true;
    bool nextLineZigZag = true;
    bool nextShortEdges = true;
    bool nextSharpAngles = true;

    // Line width of the PDF line export; the export scales it by 0.4 (2.0 points by default).
    double pdfLineWidth = 5.0;

    // The transformations of the loaded model and, at the same positions, copies of their fields'
    // values as loaded, which a scene reset restores.
    SoNodeList loadedTransformations;
    std::vector<std::vector<std::unique_ptr<SoField>>> transformationsAsLoaded;
};
