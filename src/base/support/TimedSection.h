#pragma once
// A timed section of console output: "+label" when it opens and "-label: 1.23ms" when it closes,
// each line indented by one tab per section open around it.  Sections nest; the count of open
// sections is one global (timedSectionDepth).
#include <string>

extern int timedSectionDepth;

class TimedSection {
public:
    explicit TimedSection(const char* label);
    // Closes the section.
    ~TimedSection();
    TimedSection(const TimedSection&) = delete;
    TimedSection& operator=(const TimedSection&) = delete;

private:
    std::string label;
    double start;
};
