/*
 * Builds one line per warning, prints it and appends it to the innermost collector, unless a mute
 * is alive. Collectors form a stack through their outer pointers, so they must end in the reverse
 * order of their creation.
 */
#include "base/support/Warning.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The innermost living collector, or null.
WarningCollector* activeCollector = nullptr;
// Living WarningMute objects.
int muteDepth = 0;

} // namespace

void warn(const char* where, const char* format, ...)
{
    if (muteDepth > 0)
        return;
    std::string line;
    if (where && *where)
        line = std::string(where) + ": ";
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures the length but consumes the argument list, so the second
    // one needs a copy.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size > 0) {
        std::vector<char> message(std::size_t(size) + 1);
        std::vsnprintf(message.data(), message.size(), format, again);
        line += message.data();
    }
    va_end(again);
    // The line end is judged from the format, not from the formatted text.
    const std::size_t length = std::strlen(format);
    if (length == 0 || format[length - 1] != '\n')
        line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (activeCollector)
        activeCollector->text += line;
}

WarningCollector::WarningCollector() : outer(activeCollector)
{
    activeCollector = this;
}

WarningCollector::~WarningCollector()
{
    activeCollector = outer;
}

WarningMute::WarningMute()
{
    ++muteDepth;
}

WarningMute::~WarningMute()
{
    --muteDepth;
}
