// The default dispatch table: the GL entry points of the current context.  The NV entry points
// are looked up once; glXGetProcAddressARB answers every name, so they are called only after
// hasExtension.
#include "kits/nvparse/DefaultDispatch.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>

namespace kits::nvparse {

namespace {

// Holds the looked-up NV and ARB function pointers. resolved records that the lookup has run, so
// each name is asked of glXGetProcAddressARB once per process rather than on every call. A pointer
// that stays null makes its wrapper below do nothing.
struct NvEntryPoints {
    bool resolved = false;
    PFNGLCOMBINERPARAMETERINVPROC combinerParameteri = nullptr;
    PFNGLCOMBINERPARAMETERFVNVPROC combinerParameterfv = nullptr;
    PFNGLCOMBINERINPUTNVPROC combinerInput = nullptr;
    PFNGLCOMBINEROUTPUTNVPROC combinerOutput = nullptr;
    PFNGLFINALCOMBINERINPUTNVPROC finalCombinerInput = nullptr;
    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    PFNGLGENPROGRAMSNVPROC genPrograms = nullptr;
    PFNGLLOADPROGRAMNVPROC loadProgram = nullptr;
    PFNGLBINDPROGRAMNVPROC bindProgram = nullptr;
    PFNGLEXECUTEPROGRAMNVPROC executeProgram = nullptr;
    PFNGLPROGRAMPARAMETER4FVNVPROC programParameter4fv = nullptr;
};

NvEntryPoints nvEntryPoints;

// Casts the untyped pointer that glXGetProcAddressARB returns to the exact function-pointer type
// of the field, deduced as F, so one template serves every entry point.
template <class F>
void resolve(F& pointer, const char* name)
{
    pointer = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Resolves all eleven names on the first call and hands back the same table afterwards. resolved
// is never cleared, so a later change of context does not trigger a new lookup.
const NvEntryPoints& entryPoints()
{
    NvEntryPoints& e = nvEntryPoints;
    if (!e.resolved) {
        resolve(e.combinerParameteri, "glCombinerParameteriNV");
        resolve(e.combinerParameterfv, "glCombinerParameterfvNV");
        resolve(e.combinerInput, "glCombinerInputNV");
        resolve(e.combinerOutput, "glCombinerOutputNV");
        resolve(e.finalCombinerInput, "glFinalCombinerInputNV");
        resolve(e.activeTexture, "glActiveTextureARB");
        resolve(e.genPrograms, "glGenProgramsNV");
        resolve(e.loadProgram, "glLoadProgramNV");
        resolve(e.bindProgram, "glBindProgramNV");
        resolve(e.executeProgram, "glExecuteProgramNV");
        resolve(e.programParameter4fv, "glProgramParameter4fvNV");
        e.resolved = true;
    }
    return e;
}

// Answers 1 only when name is a whole space-separated word of GL_EXTENSIONS. For example, with the
// list "GL_NV_vertex_program1_1 GL_NV_vertex_program", the first strstr hit for
// "GL_NV_vertex_program" is followed by '1' and is rejected. The search then resumes length
// characters further on and finds the second word, which has a space before it and the end after
// it.
int glHasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A null list gives 0, as does a null or empty name; an empty name would otherwise match at
    // the very first position.
    if (!list || !name || !*name)
        return 0;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return 1;
    return 0;
}

// The core GL 1.x calls, and the glTexEnv calls below, are linked directly; only the extension
// entry points go through the looked-up table.
void glCallListEntry(GLuint list)
{
    glCallList(list);
}
void glEnableEntry(GLenum capability)
{
    glEnable(capability);
}
void glDisableEntry(GLenum capability)
{
    glDisable(capability);
}
// Each NV wrapper fetches the table, resolving it on first use, and drops the call without a
// message when its name was not found.
void glCombinerParameteriEntry(GLenum pname, GLint param)
{
    if (auto f = entryPoints().combinerParameteri)
        f(pname, param);
}
void glCombinerParameterfvEntry(GLenum pname, const GLfloat* params)
{
    if (auto f = entryPoints().combinerParameterfv)
        f(pname, params);
}
void glCombinerInputEntry(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                          GLenum mapping, GLenum usage)
{
    if (auto f = entryPoints().combinerInput)
        f(stage, portion, variable, input, mapping, usage);
}
void glCombinerOutputEntry(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum,
                           GLenum scale, GLenum bias, GLboolean abDot, GLboolean cdDot,
                           GLboolean mux)
{
    if (auto f = entryPoints().combinerOutput)
        f(stage, portion, ab, cd, sum, scale, bias, abDot, cdDot, mux);
}
void glFinalCombinerInputEntry(GLenum variable, GLenum input, GLenum mapping, GLenum usage)
{
    if (auto f = entryPoints().finalCombinerInput)
        f(variable, input, mapping, usage);
}
// Looked up like the NV calls, because it belongs to GL_ARB_multitexture rather than to core GL
// 1.x.
void glActiveTextureEntry(GLenum unit)
{
    if (auto f = entryPoints().activeTexture)
        f(unit);
}
void glTexEnviEntry(GLenum target, GLenum pname, GLint param)
{
    glTexEnvi(target, pname, param);
}
void glTexEnvivEntry(GLenum target, GLenum pname, const GLint* params)
{
    glTexEnviv(target, pname, params);
}
void glTexEnvfEntry(GLenum target, GLenum pname, GLfloat param)
{
    glTexEnvf(target, pname, param);
}
void glTexEnvfvEntry(GLenum target, GLenum pname, const GLfloat* params)
{
    glTexEnvfv(target, pname, params);
}
// When the entry point was not found, ids is left exactly as the caller passed it.
void glGenProgramsEntry(GLsizei n, GLuint* ids)
{
    if (auto f = entryPoints().genPrograms)
        f(n, ids);
}
void glLoadProgramEntry(GLenum target, GLuint id, GLsizei length, const GLubyte* text)
{
    if (auto f = entryPoints().loadProgram)
        f(target, id, length, text);
}
void glBindProgramEntry(GLenum target, GLuint id)
{
    if (auto f = entryPoints().bindProgram)
        f(target, id);
}
void glExecuteProgramEntry(GLenum target, GLuint id, const GLfloat* params)
{
    if (auto f = entryPoints().executeProgram)
        f(target, id, params);
}
void glProgramParameter4fvEntry(GLenum target, GLuint index, const GLfloat* values)
{
    if (auto f = entryPoints().programParameter4fv)
        f(target, index, values);
}

} // namespace

// Positional initialisation: the order must match the field order of NvparseDispatch. Swapping two
// entries of the same type, such as enable and disable, would still compile but would call the
// wrong function.
const NvparseDispatch defaultDispatch = {
    glHasExtension,        glCallListEntry,         glEnableEntry,
    glDisableEntry,        glCombinerParameteriEntry, glCombinerParameterfvEntry,
    glCombinerInputEntry,  glCombinerOutputEntry,   glFinalCombinerInputEntry,
    glActiveTextureEntry,  glTexEnviEntry,          glTexEnvivEntry,
    glTexEnvfEntry,        glTexEnvfvEntry,         glGenProgramsEntry,
    glLoadProgramEntry,    glBindProgramEntry,      glExecuteProgramEntry,
    glProgramParameter4fvEntry,
};

} // namespace kits::nvparse
