// nvparse: a checking parser for the NV program languages that turns a valid text into a list
// of commands and issues them through the dispatch table (see nvparse.h for the grammars).  The
// header names the language; each language has its parser in kits/nvparse/.
#include "kits/nvparse.h"

#include "kits/nvparse/Command.h"
#include "kits/nvparse/DefaultDispatch.h"
#include "kits/nvparse/ErrorList.h"
#include "kits/nvparse/RegisterCombiners.h"
#include "kits/nvparse/Scanner.h"
#include "kits/nvparse/TextureShaders.h"
#include "kits/nvparse/VertexPrograms.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

namespace kits::nvparse {

namespace {

enum class Language { RC, TS, VP, VSP, VCP, Unsupported };

struct Header {
    const char* text;
    Language language;
    const char* extension;
};

const Header headers[] = {
    {"!!RC1.0", Language::RC, "GL_NV_register_combiners"},
    {"!!TS1.0", Language::TS, "GL_NV_texture_shader"},
    {"!!VP1.0", Language::VP, "GL_NV_vertex_program"},
    {"!!VSP1.0", Language::VSP, "GL_NV_vertex_program"},
    {"!!VCP1.0", Language::VCP, "GL_NV_vertex_program"},
    {"vs.1.0", Language::Unsupported, nullptr},
    {"vs.1.1", Language::Unsupported, nullptr},
    {"ps.1.0", Language::Unsupported, nullptr},
    {"ps.1.1", Language::Unsupported, nullptr},
};

// The kit's global state: the messages of the last call, the dispatch table in force and
// whether the "not applied" notice was printed, per language.
ErrorList errorList;
const NvparseDispatch* currentDispatch = &defaultDispatch;
bool noticePrinted[5] = {false, false, false, false, false};

const Header* findHeader(const char* text)
{
    for (const Header& header : headers) {
        const std::size_t length = std::strlen(header.text);
        if (std::strncmp(text, header.text, length) == 0 &&
            (text[length] == '\0' || std::isspace(static_cast<unsigned char>(text[length]))))
            return &header;
    }
    return nullptr;
}

CommandList parseProgram(const Header& header, const char* text, bool idGiven, GLuint id)
{
    const std::size_t start = std::strlen(header.text);
    switch (header.language) {
    case Language::RC: {
        Scanner in(text, start, Comments::CStyle);
        return parseRegisterCombiners(in);
    }
    case Language::TS: {
        Scanner in(text, start, Comments::CStyle);
        return parseTextureShaders(in);
    }
    case Language::VP:
    case Language::VSP: {
        Scanner in(text, start, Comments::Hash);
        return parseVertexProgram(in, text, header.language == Language::VSP, idGiven, id);
    }
    case Language::VCP: {
        Scanner in(text, start, Comments::Hash);
        return parseVertexConstants(in);
    }
    case Language::Unsupported:
        break;
    }
    throw ParseError{std::string("line 1: \"") + header.text + "\" programs are not supported"};
}

} // namespace

} // namespace kits::nvparse

void nvparse(const char* text, int argc, ...)
{
    using namespace kits::nvparse;

    errorList.set({});

    // Step 1: the header names the language.
    if (!text) {
        errorList.set({"line 1: no program text"});
        return;
    }
    if (*text == '\0') {
        errorList.set({"line 1: empty program text"});
        return;
    }
    const Header* header = findHeader(text);
    if (!header) {
        std::size_t length = 0;
        while (text[length] != '\0' && !std::isspace(static_cast<unsigned char>(text[length])))
            ++length;
        std::string word(text, std::min<std::size_t>(length, 40));
        errorList.set({word.empty()
                           ? std::string("line 1: expected a program header")
                           : "line 1: unknown program header \"" + printable(word) + "\""});
        return;
    }

    // Step 2: a vertex program's id, when the caller passes one.
    bool idGiven = false;
    GLuint id = 0;
    if (argc >= 1 && (header->language == Language::VP || header->language == Language::VSP)) {
        va_list args;
        va_start(args, argc);
        const int given = va_arg(args, int);
        va_end(args);
        if (given <= 0) {
            errorList.set({"line 1: program id " + std::to_string(given) + " is not above 0"});
            return;
        }
        idGiven = true;
        id = GLuint(given);
    }

    // Step 3: parse and check the whole text into commands.
    CommandList commands;
    try {
        commands = parseProgram(*header, text, idGiven, id);
    } catch (const ParseError& error) {
        errorList.set({error.message});
        return;
    }

    // Step 4: issue them where the extension exists; say once that it does not.
    const NvparseDispatch& gl = *currentDispatch;
    if (!gl.hasExtension(header->extension)) {
        bool& printed = noticePrinted[int(header->language)];
        if (!printed) {
            std::fprintf(stderr, "nvparse: %s not available; program parsed but not applied\n",
                         header->extension);
            std::fflush(stderr);
            printed = true;
        }
        return;
    }
    Issue issue{gl};
    for (const Command& command : commands)
        command(issue);
}

char* const* nvparse_get_errors()
{
    return kits::nvparse::errorList.pointers();
}

void nvparse_print_errors(FILE* stream)
{
    kits::nvparse::errorList.print(stream);
}

const NvparseDispatch* nvparse_set_dispatch(const NvparseDispatch* table)
{
    using namespace kits::nvparse;
    const NvparseDispatch* before = currentDispatch;
    currentDispatch = table ? table : &defaultDispatch;
    return before;
}

const NvparseDispatch* nvparse_get_dispatch()
{
    return kits::nvparse::currentDispatch;
}
