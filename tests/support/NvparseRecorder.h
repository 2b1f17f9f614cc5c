#pragma once
// Replaces the nvparse kit's dispatch table while it lives and records every call made through
// it: the kit's NV commands and the register-combiner element's call-list, enable and disable.
// Integer and float arguments are kept as doubles (GL enums and floats convert exactly), so a
// test compares against a table like {"glCombinerInputNV", {GL_COMBINER0_NV, GL_RGB, ...}}.
//
// callList is also passed on to glCallList, so compiled lists still run; enable and disable
// are only recorded (this machine's GL rejects the NV capabilities).
//
// With marksInFeedback set, these three calls also leave marks in GL's feedback stream:
// glPassThrough(list) before the list is called, -1 for enable, -2 for disable.  Issued while a
// render cache is recorded, the marks go into the cache, so a frame rendered in feedback mode
// shows the sequence GL actually received, also when a cache replays it.
#include <GL/gl.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

struct NvparseDispatch;

struct NvCall {
    std::string name;         // the GL entry point, "glCombinerInputNV"
    std::vector<double> args; // its arguments, arrays spread out
    std::string text;         // the program text of glLoadProgramNV, else empty
};

bool operator==(const NvCall& a, const NvCall& b);
inline bool operator!=(const NvCall& a, const NvCall& b)
{
    return !(a == b);
}
void PrintTo(const NvCall& call, std::ostream* out);

class NvparseRecorder {
public:
    // Which extensions hasExtension grants: all of them, none, or what the current context
    // lists (the default table's answer).
    enum Extensions { ALL, NONE, CONTEXT };

    explicit NvparseRecorder(Extensions extensions = ALL);
    ~NvparseRecorder();
    NvparseRecorder(const NvparseRecorder&) = delete;
    NvparseRecorder& operator=(const NvparseRecorder&) = delete;

    const std::vector<NvCall>& calls() const { return recorded; }
    // The calls so far with one of the names, in order.
    std::vector<NvCall> callsNamed(std::initializer_list<const char*> names) const;
    void clear() { recorded.clear(); }

    // GenProgramsNV hands out ids counting up from here.
    GLuint nextProgramId = 7;
    bool marksInFeedback = false;

private:
    friend struct NvparseRecorderAccess;
    Extensions extensions;
    std::vector<NvCall> recorded;
    const NvparseDispatch* previous;
    NvparseRecorder* outer;
};
