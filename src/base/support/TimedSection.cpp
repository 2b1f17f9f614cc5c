/*
 * Prints the opening and closing lines of nested timed sections, with timedSectionDepth as the
 * shared indentation count.
 */
#include "base/support/TimedSection.h"

#include "base/support/Timer.h"

#include <cstdio>

int timedSectionDepth = 0;

namespace {

void indent(int depth)
{
    for (int i = 0; i < depth; ++i)
        std::fputc('\t', stdout);
}

} // namespace

TimedSection::TimedSection(const char* label) : label(label ? label : ""), start(currentTimeMs())
{
    indent(timedSectionDepth);
    std::printf("+%s\n", this->label.c_str());
    // Flushed so that the opening line shows before a long section's work.
    std::fflush(stdout);
    ++timedSectionDepth;
}

TimedSection::~TimedSection()
{
    // Decremented before indenting, so the closing line lines up with its opening line.
    --timedSectionDepth;
    indent(timedSectionDepth);
    std::printf("-%s: %.2fms\n", label.c_str(), currentTimeMs() - start);
    std::fflush(stdout);
}
