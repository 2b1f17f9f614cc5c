#pragma once
// Drives the real Strakel program in-process under Xvfb: starts it with arguments, runs a test
// body inside its main loop, answers modal dialogs and boxes, and reads the window back.
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoNode.h>

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class StrakelApplication;

// Runs the program with these arguments after the program name.  body runs once inside the main
// loop, with floating-point faults trapped; the window is closed when it returns.  Returns the
// program's exit code.
int runStrakel(const std::vector<std::string>& arguments,
               const std::function<void(StrakelApplication*)>& body);

// Marks the loaded Mesa drivers as never to be unloaded.  Closing the window's display connection
// would unload the software rasteriser, and a sanitizer run could then no longer tell the
// allocations that the driver keeps for the life of the process from ours.  Call it once the
// window's GL context exists.
void keepGLDriversLoaded();

// The converted sample model (build tree) with this stem, e.g. "cow".
std::string sampleModel(const std::string& stem);

// The texts of the status row's labels, left to right.
std::vector<std::string> statusRowTexts(StrakelApplication* window);
// The status row's file-name, built-face and face labels.
std::string fileLabel(StrakelApplication* window);
std::string originalFacesLabel(StrakelApplication* window);
std::string facesLabel(StrakelApplication* window);
// Whether the status row names the model file: the file-name label's tooltip is the full name,
// and its text the full name or, shortened to the row, "…", an end of the folder and the file's
// own name whole.
testing::AssertionResult statusRowNames(StrakelApplication* window, const std::string& name);

// The menu at the path of titles from the menu bar down ({"View &Options", "&Appearance"}), and
// the item at the path of titles and the item's text; null when there is none.
QMenu* findMenu(StrakelApplication* window, const std::vector<std::string>& path);
QAction* findItem(StrakelApplication* window, const std::vector<std::string>& path);

// Renders the viewer and reads its picture back.
QImage grabViewer(StrakelApplication* window);
// The viewer's scene (its camera, background) drawn offscreen at a fixed size once it has
// settled: drawn until two pictures in a row agree (at most eight), since work started by a load
// may finish over the next frames.  Picture comparisons across an action use it on both sides,
// so they depend neither on how many frames the machine happened to draw in between nor on the
// window's size still settling after its labels changed.
QImage settledViewer(StrakelApplication* window);

// Hands the next modal widget to answer once, from a timer that polls activeModalWidget(); the
// answer must close it.  Stops polling after the answer.
void answerNextModal(const std::function<void(QWidget*)>& answer);

// The widget's title and, for a message box, its text, joined by "|" ("" when none was shown).
struct SeenModal {
    std::string title, text, objectName;
    int count = 0;
};
// Answers every message box shown while it lives with its default button, keeping what it saw.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    const SeenModal& seen() const { return modal; }

private:
    SeenModal modal;
    class QTimer* timer;
};

// The first node of the type below scene (hidden children included), or null.
template <class T>
T* findNode(SoNode* scene)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId(), TRUE);
    search.setInterest(SoSearchAction::FIRST);
    search.setSearchingAll(TRUE);
    search.apply(scene);
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}
