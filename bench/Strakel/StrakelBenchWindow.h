#pragma once
// What the Strakel benchmarks share: finding the scene's nodes, drawing one frame to the end,
// writing the torus model by the writer program, and a console report that keeps the medians.
#include "QuietStdout.h"
#include "StrakelApplication.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QGLWidget>

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace strakelbench {

// The benchmark's one application window (openWindow makes it).
inline StrakelApplication* window = nullptr;

// The first node of type T in the window's scene, or null.
template <class T>
T* findNode()
{
    SoSearchAction search;
    search.setType(T::getClassTypeId(), TRUE);
    search.apply(window->getSceneRoot());
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}

inline QGLWidget* glWidget()
{
    return qobject_cast<QGLWidget*>(window->getViewer()->getGLWidget());
}

// One frame of the viewer, drawn to the end.
inline void frame()
{
    window->getViewer()->render();
    if (QGLWidget* gl = glWidget()) {
        gl->makeCurrent();
        glFinish();
    }
}

// The torus of around x along quads through the converter's model, strips and writer, by the
// writer program (a process of its own, so its memory is not the benchmark's).
inline bool writeTorus(const char* writer, const std::string& path, int around, int along)
{
    const pid_t child = fork();
    if (child == 0) {
        execl(writer, writer, path.c_str(), std::to_string(around).c_str(),
              std::to_string(along).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The torus written as "torus1m.iv" into a new folder under /tmp named after prefix; its path,
// or empty (with a message) when the folder or the model could not be written.
inline std::string writeTorusInNewFolder(const char* writer, const char* prefix, int around, int along)
{
    std::string dir = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(&dir[0])) {
        std::perror("mkdtemp");
        return std::string();
    }
    const std::string path = dir + "/torus1m.iv";
    if (!writeTorus(writer, path, around, along)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return std::string();
    }
    return path;
}

// The application's window at 800 x 600, shown, with its first frame drawn (quietly).
inline void openWindow(QApplication& app)
{
    Quiet quiet;
    window = new StrakelApplication;
    window->resize(800, 600);
    window->show();
    app.processEvents();
    frame();
}

inline double minimum(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// The console report, keeping the median wall-clock time of every benchmark for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> medians; // by registered name, in the report's time unit
};

} // namespace strakelbench
