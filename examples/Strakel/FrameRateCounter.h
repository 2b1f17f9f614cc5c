#pragma once
// Counts the frames the viewer draws and gives the frame rate at most once per second of its
// clock.  The last update starts at time 0, so the first frame gives a rate at once.
#include <functional>

class FrameRateCounter {
public:
    // Seconds since an arbitrary origin; the default reads the time of day.
    using Clock = std::function<double()>;
    static double timeOfDay();

    explicit FrameRateCounter(Clock clock = timeOfDay);
    // Tests drive the counter with a clock of their own.
    void setClock(Clock clock);

    // Counts one frame.  When more than a second has passed since the last update, sets rate to
    // the frames counted per second since then, starts counting again and returns true.
    bool frame(double& rate);

private:
    Clock clock;
    double lastUpdate = 0.0;
    int frames = 0;
};
