#include "base/support/Warning.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void warn(const char* where, const char* format, ...)
{
    if (where && *where)
        std::printf("%s: ", where);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    const std::size_t length = std::strlen(format);
    if (length == 0 || format[length - 1] != '\n')
        std::printf("\n");
    std::fflush(stdout);
}
