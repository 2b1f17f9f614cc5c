#pragma once
// The library's one way to report bad input: a console line on standard output, prefixed with
// the class and operation that found the problem ("SbHeModelVz::add: triangle ... skipped").
// The offending element is skipped by the caller and the traversal goes on.
//
// `where` is "Class::operation" (or null for a message that carries its own prefix, such as
// "Error: This is not a 2-manifold!"); `format` is a printf format.  A line end is added when the
// message has none.  Standard output is flushed, so the line is in place before anything that
// writes through another stream (the Fortran solver, Coin's error handler).
#include <string>

void warn(const char* where, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// While one lives, the messages warn reports are also collected, one line each, by the innermost
// collector (they are printed all the same), so a caller can show them to the user.
class WarningCollector {
public:
    WarningCollector();
    ~WarningCollector();
    WarningCollector(const WarningCollector&) = delete;
    WarningCollector& operator=(const WarningCollector&) = delete;

    const std::string& messages() const { return text; }

private:
    friend void warn(const char*, const char*, ...);
    std::string text;
    WarningCollector* outer;
};

// While one lives, warn reports nothing: no line is printed or collected.  For work that repeats
// a computation whose messages were reported already.
class WarningMute {
public:
    WarningMute();
    ~WarningMute();
    WarningMute(const WarningMute&) = delete;
    WarningMute& operator=(const WarningMute&) = delete;
};
