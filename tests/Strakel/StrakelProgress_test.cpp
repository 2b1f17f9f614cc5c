// The status row while a model's computations run inside its first frame: the progress bar moves,
// the row names the stage, and both are drawn although the event loop waits meanwhile.
#include "StrakelApplication.h"
#include "StrakelDriver.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What the status row showed at each move of the bar during one stage.
struct Stage {
    int moves = 0;         // changes of the bar's value
    int highest = 0;       // the highest value, of the bar's maximum
    int maximum = 0;
    bool clipped = false;  // the label narrower than its text at any move
};

// Counts the paints of a label by the text it shows.  The tests share one X server, whose windows
// overlap, so a paint, which the window system puts on the screen at once, stands for what the
// screen shows.
class PaintCounter : public QObject {
public:
    std::map<std::string, int> paints;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (const QLabel* label = qobject_cast<const QLabel*>(object))
                ++paints[label->text().toStdString()];
        return false;
    }
};

} // namespace

TEST(StrakelProgressRender, OpeningAModelMovesTheBarAndNamesEachStageOnTheScreen)
{
    runStrakel({}, [](StrakelApplication* window) {
        QLabel* stage = window->findChild<QLabel*>("stageLabel");
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->text().toStdString(), "");
        QCheckBox* showStrokes = window->findChild<QCheckBox*>("showStreamlines");
        ASSERT_NE(showStrokes, nullptr);
        showStrokes->click();

        PaintCounter painted;
        stage->installEventFilter(&painted);
        QProgressBar* bar = window->getProgressBar();
        std::map<std::string, Stage> seen;
        std::vector<std::string> order;
        const QMetaObject::Connection watch =
            QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
                if (value <= bar->minimum())
                    return; // the start of a stage, or its reset
                const std::string name = stage->text().toStdString();
                Stage& s = seen[name];
                if (s.moves++ == 0)
                    order.push_back(name);
                s.highest = std::max(s.highest, value);
                s.maximum = bar->maximum();
                s.clipped |= stage->width() < stage->sizeHint().width();
            });
        window->openModelFile(QString::fromStdString(sampleModel("cow")));
        QObject::disconnect(watch);
        stage->removeEventFilter(&painted);

        const std::vector<std::string> expected = {"Half-edge model ...", "Curvature ...",
                                                   "Flow field ...", "Streamliner ..."};
        EXPECT_EQ(order, expected);
        for (const std::string& name : expected) {
            const Stage& s = seen[name];
            // The bar runs to its end, in at most one move per percent: a million items report
            // a million times, and each move costs the bar a layout of its text.
            EXPECT_EQ(s.highest, s.maximum) << name;
            EXPECT_GE(s.moves, 2) << name;
            EXPECT_LE(s.moves, 101) << name;
            // Drawn while the computation ran, although the event loop waited meanwhile.
            EXPECT_GE(painted.paints[name], 1) << name;
            EXPECT_FALSE(s.clipped) << name;
        }
        // Done: no stage named, and the bar reset.
        EXPECT_EQ(stage->text().toStdString(), "");
        EXPECT_EQ(bar->value(), bar->minimum() - 1);
    });
}

TEST(StrakelProgress, StageNamesForTheMeterLabels)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SbHeModelVz::build", "Half-edge model"},
        {"SbCurvatureVz::from", "Curvature"},
        {"SbFlowFieldVz::reset", "Flow field"},
        {"SbFlowFieldVz::select", "Flow-field selection"},
        {"SoStreamlinerVz", "Streamliner"},
        {"SomethingNew::run", "SomethingNew::run"}, // unknown labels are shown as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrakelApplication::stageName(c.first).toStdString(), c.second) << c.first;
}
