/*
 * Replaces the nvparse dispatch table with a table of static functions that append NvCall records
 * to the recorder in force. Most entries only record. callList also calls glCallList, and enable,
 * disable and callList can emit glPassThrough markers into a feedback buffer. Each recorder saves
 * the dispatch table and the recorder in force before it and restores both when destroyed, so
 * nested recorders must be destroyed in reverse order of construction.
 */
#include "NvparseRecorder.h"

#include "kits/nvparse.h"

#include <cstring>

// The recorder in force; the dispatch entries are plain functions and find it here.
struct NvparseRecorderAccess {
    // Null when no recorder exists, and then the entries record nothing.
    static NvparseRecorder* active;
    // The table that nvparse puts in force when given null. It is used for CONTEXT extension
    // queries.
    static const NvparseDispatch* defaults;

    static void record(const char* name, std::vector<double> args, std::string text = {})
    {
        // Calls made with no active recorder are dropped.
        if (active)
            active->recorded.push_back(NvCall{name, std::move(args), std::move(text)});
    }

    static int hasExtension(const char* name)
    {
        // With no recorder, every extension reads as missing.
        if (!active)
            return 0;
        switch (active->extensions) {
        case NvparseRecorder::ALL:
            return 1;
        case NvparseRecorder::NONE:
            return 0;
        case NvparseRecorder::CONTEXT:
            return defaults->hasExtension(name);
        }
        // Reached only for a value outside the three enumerators.
        return 0;
    }
    static void mark(GLfloat value)
    {
        // Markers are written only when asked for, so a feedback buffer can show where these calls
        // fall among the geometry: -1 for enable, -2 for disable, and the list id for callList.
        if (active && active->marksInFeedback)
            glPassThrough(value);
    }
    static void callList(GLuint list)
    {
        record("glCallList", {double(list)});
        mark(GLfloat(list));
        // The list really runs, unlike enable and disable, which reach GL only as a marker.
        glCallList(list);
    }
    static void enable(GLenum cap)
    {
        record("glEnable", {double(cap)});
        mark(-1.0f);
    }
    static void disable(GLenum cap)
    {
        record("glDisable", {double(cap)});
        mark(-2.0f);
    }
    static void combinerParameteri(GLenum pname, GLint param)
    {
        record("glCombinerParameteriNV", {double(pname), double(param)});
    }
    static void combinerParameterfv(GLenum pname, const GLfloat* v)
    {
        record("glCombinerParameterfvNV", {double(pname), v[0], v[1], v[2], v[3]});
    }
    static void combinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                              GLenum mapping, GLenum usage)
    {
        record("glCombinerInputNV", {double(stage), double(portion), double(variable),
                                     double(input), double(mapping), double(usage)});
    }
    static void combinerOutput(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum,
                               GLenum scale, GLenum bias, GLboolean abDot, GLboolean cdDot,
                               GLboolean mux)
    {
        record("glCombinerOutputNV",
               {double(stage), double(portion), double(ab), double(cd), double(sum),
                double(scale), double(bias), double(abDot), double(cdDot), double(mux)});
    }
    static void finalCombinerInput(GLenum variable, GLenum input, GLenum mapping, GLenum usage)
    {
        record("glFinalCombinerInputNV",
               {double(variable), double(input), double(mapping), double(usage)});
    }
    static void activeTexture(GLenum unit) { record("glActiveTextureARB", {double(unit)}); }
    static void texEnvi(GLenum target, GLenum pname, GLint param)
    {
        record("glTexEnvi", {double(target), double(pname), double(param)});
    }
    static void texEnviv(GLenum target, GLenum pname, const GLint* v)
    {
        // The only array of ints the kit sends is the four cull modes.
        record("glTexEnviv", {double(target), double(pname), double(v[0]), double(v[1]),
                              double(v[2]), double(v[3])});
    }
    static void texEnvf(GLenum target, GLenum pname, GLfloat param)
    {
        record("glTexEnvf", {double(target), double(pname), param});
    }
    static void texEnvfv(GLenum target, GLenum pname, const GLfloat* v)
    {
        // GL_CONST_EYE_NV carries three values; every other parameter here is read as four.
        const int count = pname == 0x86E5 /* GL_CONST_EYE_NV */ ? 3 : 4;
        std::vector<double> args = {double(target), double(pname)};
        for (int i = 0; i < count; ++i)
            args.push_back(v[i]);
        record("glTexEnvfv", args);
    }
    static void genPrograms(GLsizei n, GLuint* ids)
    {
        // Ids count up from nextProgramId, or are 0 with no recorder. The record keeps only n, not
        // the ids handed out.
        for (GLsizei i = 0; i < n; ++i)
            ids[i] = active ? active->nextProgramId++ : 0;
        record("glGenProgramsNV", {double(n)});
    }
    static void loadProgram(GLenum target, GLuint id, GLsizei length, const GLubyte* text)
    {
        // The text is taken by length because the program is not required to end in a null byte.
        record("glLoadProgramNV", {double(target), double(id), double(length)},
               std::string(reinterpret_cast<const char*>(text), std::size_t(length)));
    }
    static void bindProgram(GLenum target, GLuint id)
    {
        record("glBindProgramNV", {double(target), double(id)});
    }
    static void executeProgram(GLenum target, GLuint id, const GLfloat* v)
    {
        record("glExecuteProgramNV", {double(target), double(id), v[0], v[1], v[2], v[3]});
    }
    static void programParameter4fv(GLenum target, GLuint index, const GLfloat* v)
    {
        record("glProgramParameter4fvNV",
               {double(target), double(index), v[0], v[1], v[2], v[3]});
    }

    // Initialised by position, so its entries must follow the field order of NvparseDispatch.
    static const NvparseDispatch table;
};

NvparseRecorder* NvparseRecorderAccess::active = nullptr;
const NvparseDispatch* NvparseRecorderAccess::defaults = nullptr;

const NvparseDispatch NvparseRecorderAccess::table = {
    hasExtension,       callList,       enable,           disable,
    combinerParameteri, combinerParameterfv, combinerInput, combinerOutput,
    finalCombinerInput, activeTexture,  texEnvi,          texEnviv,
    texEnvf,            texEnvfv,       genPrograms,      loadProgram,
    bindProgram,        executeProgram, programParameter4fv,
};

bool operator==(const NvCall& a, const NvCall& b)
{
    // Arguments compare as exact doubles.
    return a.name == b.name && a.args == b.args && a.text == b.text;
}

// The name matches the googletest printer hook, so failed comparisons show calls in this form.
void PrintTo(const NvCall& call, std::ostream* out)
{
    *out << call.name << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0)
            *out << ", ";
        const double v = call.args[i];
        // Integral values of 256 or more are printed in hex, so 300 prints as 0x12c while 255 and
        // 256.5 stay decimal.
        if (v >= 256 && v == double(long(v)))
            *out << "0x" << std::hex << long(v) << std::dec;
        else
            *out << v;
    }
    if (!call.text.empty())
        *out << ", \"" << call.text << "\"";
    *out << ")";
}

NvparseRecorder::NvparseRecorder(Extensions extensions) : extensions(extensions)
{
    // Null puts the default table in force, which is how the recorder finds it.
    previous = nvparse_set_dispatch(nullptr);
    // Read here, while the default table is in force, before the recorder's table replaces it.
    NvparseRecorderAccess::defaults = nvparse_get_dispatch();
    nvparse_set_dispatch(&NvparseRecorderAccess::table);
    // The enclosing recorder is saved so the destructor can make it active again.
    outer = NvparseRecorderAccess::active;
    NvparseRecorderAccess::active = this;
}

NvparseRecorder::~NvparseRecorder()
{
    NvparseRecorderAccess::active = outer;
    // Restores whatever table was in force before, which is not necessarily the default one.
    nvparse_set_dispatch(previous);
}

std::vector<NvCall> NvparseRecorder::callsNamed(std::initializer_list<const char*> names) const
{
    std::vector<NvCall> result;
    // Calls keep their recorded order. A name listed twice adds each matching call twice.
    for (const NvCall& call : recorded)
        for (const char* name : names)
            if (call.name == name)
                result.push_back(call);
    return result;
}
