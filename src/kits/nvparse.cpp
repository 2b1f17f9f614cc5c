// nvparse: a checking parser for the NV program languages that turns a valid text into a list
// of commands and issues them through the dispatch table (see nvparse.h for the grammars).
#include "kits/nvparse.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Error list of the last call: the messages and the null-terminated pointer array handed out.

std::vector<std::string> errorMessages;
std::vector<char*> errorPointers{nullptr};

void setErrors(std::vector<std::string> messages)
{
    errorMessages = std::move(messages);
    errorPointers.clear();
    for (std::string& message : errorMessages)
        errorPointers.push_back(&message[0]);
    errorPointers.push_back(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Default dispatch: the GL entry points of the current context.  The NV entry points are looked
// up once; glXGetProcAddressARB answers every name, so they are called only after hasExtension.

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

template <class F>
void resolve(F& pointer, const char* name)
{
    pointer = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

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

int glHasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list || !name || !*name)
        return 0;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return 1;
    return 0;
}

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

const NvparseDispatch defaultDispatch = {
    glHasExtension,        glCallListEntry,         glEnableEntry,
    glDisableEntry,        glCombinerParameteriEntry, glCombinerParameterfvEntry,
    glCombinerInputEntry,  glCombinerOutputEntry,   glFinalCombinerInputEntry,
    glActiveTextureEntry,  glTexEnviEntry,          glTexEnvivEntry,
    glTexEnvfEntry,        glTexEnvfvEntry,         glGenProgramsEntry,
    glLoadProgramEntry,    glBindProgramEntry,      glExecuteProgramEntry,
    glProgramParameter4fvEntry,
};

const NvparseDispatch* currentDispatch = &defaultDispatch;

// ---------------------------------------------------------------------------------------------
// Commands: what a valid program issues, in order.  The program id of a vertex program is
// known only while issuing (it may come from GenProgramsNV), so commands share an Issue.

struct Issue {
    const NvparseDispatch& gl;
    GLuint programId = 0;
};

using Command = std::function<void(Issue&)>;
using CommandList = std::vector<Command>;

// ---------------------------------------------------------------------------------------------
// Tokens, read on demand so that whatever follows a vertex program's END is never looked at.

struct Token {
    enum Kind { Word, Number, Symbol, End };
    Kind kind = End;
    std::string text;
    int line = 1;
    std::size_t offset = 0; // in the whole text
    std::size_t length = 0;
};

struct ParseError {
    std::string message;
};

// The text as a message may show it: a byte outside printable ASCII (a control character, a
// part of a multi-byte character) becomes "\xHH", so that nothing invisible is printed.
std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            result += c;
        } else {
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 0xf];
        }
    }
    return result;
}

// A text quoted for a message, cut after 40 characters.
std::string quoted(const std::string& text)
{
    return "\"" + printable(text.size() > 40 ? text.substr(0, 40) + "..." : text) + "\"";
}

std::string quoted(const Token& token)
{
    if (token.kind == Token::End)
        return "end of text";
    return quoted(token.text);
}

[[noreturn]] void failAt(const Token& token, const std::string& message)
{
    throw ParseError{"line " + std::to_string(token.line) + ": " + message};
}

enum class Comments { CStyle, Hash };

class Scanner {
public:
    Scanner(const char* text, std::size_t start, Comments comments)
        : text(text), pos(start), comments(comments)
    {
    }

    const Token& peek(std::size_t ahead = 0)
    {
        while (buffered.size() <= ahead)
            buffered.push_back(scan());
        return buffered[ahead];
    }

    Token take()
    {
        peek();
        Token token = buffered.front();
        buffered.pop_front();
        last = token;
        return token;
    }

    // The token taken last (for errors about what should have followed it).
    const Token& previous() const { return last; }

    bool isSymbol(const char* symbol, std::size_t ahead = 0)
    {
        const Token& t = peek(ahead);
        return t.kind == Token::Symbol && t.text == symbol;
    }

    bool isWord(const char* word, std::size_t ahead = 0)
    {
        const Token& t = peek(ahead);
        return t.kind == Token::Word && t.text == word;
    }

    // Takes the symbol or reports that it should have followed the previous token.
    void expectAfter(const char* symbol)
    {
        if (!isSymbol(symbol))
            failAt(last, std::string("expected \"") + symbol + "\" after " + quoted(last));
        take();
    }

    // Takes the symbol or reports the token found in its place.
    void expect(const char* symbol)
    {
        if (!isSymbol(symbol))
            failAt(peek(), std::string("expected \"") + symbol + "\", found " + quoted(peek()));
        take();
    }

    Token expectWord(const char* what)
    {
        if (peek().kind != Token::Word)
            failAt(peek(), std::string("expected ") + what + ", found " + quoted(peek()));
        return take();
    }

private:
    Token scan()
    {
        skipSpaceAndComments();
        Token token;
        token.line = line;
        token.offset = pos;
        const char c = text[pos];
        if (c == '\0') {
            // The end of the text is reported where its last token stands.
            token.kind = Token::End;
            token.line = lastTokenLine;
            return token;
        }
        const auto isWordStart = [](char ch) {
            return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_';
        };
        const auto isWordPart = [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        };
        const auto isDigit = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); };
        if (isWordStart(c)) {
            token.kind = Token::Word;
            while (isWordPart(text[pos]))
                ++pos;
        } else if (isDigit(c) || (c == '.' && isDigit(text[pos + 1]))) {
            token.kind = Token::Number;
            while (isDigit(text[pos]))
                ++pos;
            if (text[pos] == '.') {
                ++pos;
                while (isDigit(text[pos]))
                    ++pos;
            }
            if ((text[pos] == 'e' || text[pos] == 'E') &&
                (isDigit(text[pos + 1]) ||
                 ((text[pos + 1] == '+' || text[pos + 1] == '-') && isDigit(text[pos + 2])))) {
                pos += 2;
                while (isDigit(text[pos]))
                    ++pos;
            }
        } else if (std::strchr("(){}[],;=.*+-", c)) {
            token.kind = Token::Symbol;
            ++pos;
        } else {
            token.kind = Token::Symbol;
            token.text.assign(1, c);
            token.length = 1;
            failAt(token, "unexpected character " + quoted(token));
        }
        token.length = pos - token.offset;
        token.text.assign(text + token.offset, token.length);
        lastTokenLine = token.line;
        return token;
    }

    void skipSpaceAndComments()
    {
        for (;;) {
            const char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c != '\0' && std::isspace(static_cast<unsigned char>(c))) {
                ++pos;
            } else if ((comments == Comments::Hash && c == '#') ||
                       (comments == Comments::CStyle && c == '/' && text[pos + 1] == '/')) {
                while (text[pos] != '\0' && text[pos] != '\n')
                    ++pos;
            } else if (comments == Comments::CStyle && c == '/' && text[pos + 1] == '*') {
                Token start;
                start.kind = Token::Symbol;
                start.text = "/*";
                start.line = line;
                pos += 2;
                while (text[pos] != '\0' && !(text[pos] == '*' && text[pos + 1] == '/')) {
                    if (text[pos] == '\n')
                        ++line;
                    ++pos;
                }
                if (text[pos] == '\0')
                    failAt(start, "comment " + quoted(start) + " is not closed");
                pos += 2;
            } else {
                return;
            }
        }
    }

    const char* text;
    std::size_t pos;
    int line = 1;
    int lastTokenLine = 1; // the header's line before the first token
    Comments comments;
    std::deque<Token> buffered;
    Token last;
};

// A number, with an optional leading minus sign.
float takeNumber(Scanner& in)
{
    bool negative = false;
    if (in.isSymbol("-")) {
        in.take();
        negative = true;
    }
    if (in.peek().kind != Token::Number)
        failAt(in.peek(), "expected a number, found " + quoted(in.peek()));
    const Token token = in.take();
    double value = 0.0;
    const char* first = token.text.data();
    const auto result = std::from_chars(first, first + token.text.size(), value);
    if (result.ec != std::errc() || result.ptr != first + token.text.size() ||
        !(value <= 3.4e38))
        failAt(token, "bad number " + quoted(token));
    return float(negative ? -value : value);
}

// A non-negative integer token no larger than limit.
int takeIndex(Scanner& in, int limit, const char* what)
{
    const Token& token = in.peek();
    if (token.kind != Token::Number)
        failAt(token, std::string("expected ") + what + ", found " + quoted(token));
    int value = -1;
    const char* first = token.text.data();
    const auto result = std::from_chars(first, first + token.text.size(), value);
    if (result.ec != std::errc() || result.ptr != first + token.text.size() || value > limit)
        failAt(token, std::string(what) + " " + quoted(token) + " out of range 0.." +
                          std::to_string(limit));
    in.take();
    return value;
}

// "(" n "," n ... ")" with count numbers.
void takeNumbers(Scanner& in, float* values, int count)
{
    in.expect("(");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            in.expect(",");
        values[i] = takeNumber(in);
    }
    in.expect(")");
}

// ---------------------------------------------------------------------------------------------
// RC1.0

struct RcInput {
    GLenum reg = GL_ZERO;
    GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
    GLenum usage = GL_RGB;
};

struct RcPortion {
    bool given = false;
    RcInput var[4]; // A, B, C, D
    int products = 0;
    GLenum out[3] = {GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV}; // AB, CD, sum
    bool dot[2] = {false, false};
    bool sumGiven = false;
    bool mux = false;
    bool scaleGiven = false;
    GLenum scale = GL_NONE;
    GLenum bias = GL_NONE;
};

struct RcStage {
    RcPortion portion[2]; // rgb, alpha
};

struct RcProgram {
    bool constantGiven[2] = {false, false};
    float constant[2][4] = {};
    std::vector<RcStage> stages;
    bool clampColorSum = false;
    RcInput final[7]; // A to G
};

const int maxGeneralStages = 8;

struct NamedEnum {
    const char* name;
    GLenum value;
};

const NamedEnum rcRegisters[] = {
    {"zero", GL_ZERO},           {"const0", GL_CONSTANT_COLOR0_NV},
    {"const1", GL_CONSTANT_COLOR1_NV}, {"col0", GL_PRIMARY_COLOR_NV},
    {"col1", GL_SECONDARY_COLOR_NV},   {"fog", GL_FOG},
    {"tex0", GL_TEXTURE0_ARB},   {"tex1", GL_TEXTURE1_ARB},
    {"tex2", GL_TEXTURE2_ARB},   {"tex3", GL_TEXTURE3_ARB},
    {"spare0", GL_SPARE0_NV},    {"spare1", GL_SPARE1_NV},
};

const NamedEnum rcOutputs[] = {
    {"discard", GL_DISCARD_NV},  {"spare0", GL_SPARE0_NV},   {"spare1", GL_SPARE1_NV},
    {"col0", GL_PRIMARY_COLOR_NV}, {"col1", GL_SECONDARY_COLOR_NV}, {"tex0", GL_TEXTURE0_ARB},
    {"tex1", GL_TEXTURE1_ARB},   {"tex2", GL_TEXTURE2_ARB},  {"tex3", GL_TEXTURE3_ARB},
};

template <std::size_t N>
bool lookup(const NamedEnum (&table)[N], const std::string& name, GLenum& value)
{
    for (const NamedEnum& entry : table)
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    return false;
}

// Component suffix: "" (none), "rgb", "a" or "b".  A "." that is not followed by one of them
// stays for the dot-product operator.
std::string takeComponent(Scanner& in)
{
    if (in.isSymbol(".") && in.peek(1).kind == Token::Word) {
        const std::string& name = in.peek(1).text;
        if (name == "rgb" || name == "a" || name == "b") {
            in.take();
            return in.take().text;
        }
    }
    return std::string();
}

class RcParser {
public:
    explicit RcParser(Scanner& in) : in(in) {}

    RcProgram parse()
    {
        program.final[6] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        bool finalStarted = false;
        bool outRgb = false, outAlpha = false, product = false, clamp = false;
        while (in.peek().kind != Token::End) {
            const Token& t = in.peek();
            if (t.kind == Token::Word && (t.text == "const0" || t.text == "const1")) {
                if (!program.stages.empty() || finalStarted)
                    failAt(t, "constant " + quoted(t) + " must come before the general stages");
                constant();
            } else if (t.kind == Token::Symbol && t.text == "{") {
                if (finalStarted)
                    failAt(t, "general stage " + quoted(t) +
                                  " must come before the final combiner");
                stage();
            } else if (t.kind == Token::Word && t.text == "final_product") {
                once(product, t);
                finalStarted = true;
                finalProduct();
            } else if (t.kind == Token::Word && t.text == "clamp_color_sum") {
                once(clamp, t);
                finalStarted = true;
                in.take();
                in.expect("(");
                in.expect(")");
                in.expectAfter(";");
                program.clampColorSum = true;
            } else if (t.kind == Token::Word && t.text == "out") {
                finalStarted = true;
                const Token out = in.take();
                in.expect(".");
                const Token which = in.expectWord("\"rgb\" or \"a\"");
                if (which.text == "rgb") {
                    once(outRgb, out);
                    finalRgb();
                } else if (which.text == "a") {
                    once(outAlpha, out);
                    in.expect("=");
                    program.final[6] = finalInput(6);
                    in.expectAfter(";");
                } else {
                    failAt(which, "expected \"rgb\" or \"a\", found " + quoted(which));
                }
            } else {
                failAt(t, "unexpected " + quoted(t));
            }
        }
        if (!outRgb)
            failAt(in.peek(), "expected the final combiner's \"out.rgb\", found " +
                                  quoted(in.peek()));
        return program;
    }

private:
    void once(bool& seen, const Token& t)
    {
        if (seen)
            failAt(t, quoted(t) + " given twice in the final combiner");
        seen = true;
    }

    void constant()
    {
        const Token name = in.take();
        const int index = name.text == "const0" ? 0 : 1;
        if (program.constantGiven[index])
            failAt(name, "constant " + quoted(name) + " given twice");
        in.expect("=");
        takeNumbers(in, program.constant[index], 4);
        in.expectAfter(";");
        program.constantGiven[index] = true;
    }

    void stage()
    {
        const Token open = in.take();
        if (int(program.stages.size()) == maxGeneralStages)
            failAt(open, "general stage " + quoted(open) + " makes more than " +
                             std::to_string(maxGeneralStages) + " general combiner stages");
        RcStage s;
        bool any = false;
        while (!in.isSymbol("}")) {
            const Token name = in.expectWord("\"rgb\" or \"alpha\"");
            int which = 0;
            if (name.text == "rgb")
                which = 0;
            else if (name.text == "alpha")
                which = 1;
            else
                failAt(name, "expected \"rgb\" or \"alpha\", found " + quoted(name));
            if (s.portion[which].given)
                failAt(name, "portion " + quoted(name) + " given twice in one stage");
            portion(s.portion[which], which == 1);
            any = true;
        }
        if (!any)
            failAt(in.peek(), "a general stage needs an \"rgb\" or \"alpha\" portion");
        in.take();
        program.stages.push_back(s);
    }

    void portion(RcPortion& p, bool alpha)
    {
        p.given = true;
        const GLenum usage = alpha ? GL_ALPHA : GL_RGB;
        for (RcInput& v : p.var)
            v = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, usage};
        in.expect("{");
        if (in.isSymbol("}"))
            failAt(in.peek(), "expected a statement, found " + quoted(in.peek()));
        while (!in.isSymbol("}"))
            statement(p, alpha);
        in.take();
    }

    void statement(RcPortion& p, bool alpha)
    {
        static const struct {
            const char* name;
            GLenum scale, bias;
        } scales[] = {
            {"scale_by_two", GL_SCALE_BY_TWO_NV, GL_NONE},
            {"scale_by_four", GL_SCALE_BY_FOUR_NV, GL_NONE},
            {"scale_by_one_half", GL_SCALE_BY_ONE_HALF_NV, GL_NONE},
            {"bias_by_negative_one_half", GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
            {"bias_by_negative_one_half_scale_by_two", GL_SCALE_BY_TWO_NV,
             GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
        };
        const Token first = in.peek();
        if (first.kind == Token::Word)
            for (const auto& s : scales)
                if (first.text == s.name) {
                    in.take();
                    if (p.scaleGiven)
                        failAt(first, "a second scale or bias " + quoted(first) +
                                          " in one portion");
                    in.expect("(");
                    in.expect(")");
                    in.expectAfter(";");
                    p.scaleGiven = true;
                    p.scale = s.scale;
                    p.bias = s.bias;
                    return;
                }

        const GLenum out = output(alpha);
        in.expect("=");
        const Token rhs = in.peek();
        if (rhs.kind == Token::Word && (rhs.text == "sum" || rhs.text == "mux") &&
            in.isSymbol("(", 1)) {
            in.take();
            in.expect("(");
            in.expect(")");
            in.expectAfter(";");
            if (p.sumGiven)
                failAt(rhs, "a second sum or mux " + quoted(rhs) + " in one portion");
            if (p.dot[0] || p.dot[1])
                failAt(rhs, quoted(rhs) + " is not available beside a dot product");
            setOutput(p, 2, out, first);
            p.sumGiven = true;
            p.mux = rhs.text == "mux";
            return;
        }

        if (p.products == 2)
            failAt(first, "a third product " + quoted(first) + " in one portion");
        const int slot = p.products;
        RcInput a = generalInput(alpha);
        RcInput b;
        bool dot = false;
        if (in.isSymbol("*")) {
            in.take();
            b = generalInput(alpha);
        } else if (in.isSymbol(".")) {
            const Token op = in.take();
            if (alpha)
                failAt(op, "dot product " + quoted(op) + " in the alpha portion");
            if (p.sumGiven)
                failAt(op, "dot product " + quoted(op) + " is not available beside a sum or mux");
            b = generalInput(alpha);
            dot = true;
        } else {
            // One input: times one.
            b = {GL_ZERO, GL_UNSIGNED_INVERT_NV, alpha ? GLenum(GL_ALPHA) : GLenum(GL_RGB)};
        }
        in.expectAfter(";");
        setOutput(p, slot, out, first);
        p.var[slot * 2] = a;
        p.var[slot * 2 + 1] = b;
        p.dot[slot] = dot;
        ++p.products;
    }

    void setOutput(RcPortion& p, int slot, GLenum out, const Token& at)
    {
        if (out != GL_DISCARD_NV)
            for (int i = 0; i < 3; ++i)
                if (i != slot && p.out[i] == out)
                    failAt(at, "output " + quoted(at) + " written twice in one portion");
        p.out[slot] = out;
    }

    GLenum output(bool alpha)
    {
        const Token name = in.expectWord("an output register");
        GLenum reg;
        if (!lookup(rcOutputs, name.text, reg))
            failAt(name, "unknown output register " + quoted(name));
        const std::string component = takeComponent(in);
        if (!component.empty() && component != (alpha ? "a" : "rgb"))
            failAt(in.previous(), "component \"." + component + "\" of " + quoted(name) +
                                      " cannot be written in the " +
                                      (alpha ? "alpha" : "rgb") + " portion");
        return reg;
    }

    RcInput generalInput(bool alpha)
    {
        static const NamedEnum mappings[] = {
            {"unsigned", GL_UNSIGNED_IDENTITY_NV}, {"unsigned_invert", GL_UNSIGNED_INVERT_NV},
            {"expand", GL_EXPAND_NORMAL_NV},       {"half_bias", GL_HALF_BIAS_NORMAL_NV},
        };
        RcInput input;
        bool negate = false;
        if (in.isSymbol("-")) {
            in.take();
            negate = true;
        }
        const Token word = in.expectWord("an input register");
        GLenum mapping;
        if (lookup(mappings, word.text, mapping) && in.isSymbol("(")) {
            if (negate && mapping == GL_EXPAND_NORMAL_NV)
                mapping = GL_EXPAND_NEGATE_NV;
            else if (negate && mapping == GL_HALF_BIAS_NORMAL_NV)
                mapping = GL_HALF_BIAS_NEGATE_NV;
            else if (negate)
                failAt(word, "mapping " + quoted(word) + " cannot be negated");
            in.take();
            const Token reg = in.expectWord("an input register");
            registerAndUsage(input, reg, alpha);
            in.expect(")");
        } else {
            mapping = negate ? GL_SIGNED_NEGATE_NV : GL_SIGNED_IDENTITY_NV;
            registerAndUsage(input, word, alpha);
        }
        input.mapping = mapping;
        return input;
    }

    void registerAndUsage(RcInput& input, const Token& reg, bool alpha)
    {
        if (!lookup(rcRegisters, reg.text, input.reg))
            failAt(reg, "unknown register " + quoted(reg));
        const std::string component = takeComponent(in);
        if (component.empty())
            input.usage = alpha ? GL_ALPHA : GL_RGB;
        else if (component == "a")
            input.usage = GL_ALPHA;
        else if (component == "b" && alpha)
            input.usage = GL_BLUE;
        else if (component == "rgb" && !alpha)
            input.usage = GL_RGB;
        else
            failAt(in.previous(), "component \"." + component + "\" of " + quoted(reg) +
                                      " is not available in the " +
                                      (alpha ? "alpha" : "rgb") + " portion");
        if (input.reg == GL_FOG && input.usage == GL_ALPHA)
            failAt(reg, "the alpha of " + quoted(reg) +
                            " is available in the final combiner only");
    }

    // Final combiner variable: 0..6 for A to G.
    RcInput finalInput(int variable)
    {
        RcInput input;
        input.mapping = GL_UNSIGNED_IDENTITY_NV;
        if (in.isSymbol("-"))
            failAt(in.peek(), "negation " + quoted(in.peek()) +
                                  " is not available in the final combiner");
        Token reg = in.expectWord("an input register");
        bool wrapped = false;
        if (in.isSymbol("(")) {
            if (reg.text == "unsigned")
                input.mapping = GL_UNSIGNED_IDENTITY_NV;
            else if (reg.text == "unsigned_invert")
                input.mapping = GL_UNSIGNED_INVERT_NV;
            else if (reg.text == "expand" || reg.text == "half_bias")
                failAt(reg, "mapping " + quoted(reg) + " is not available in the final combiner");
            else
                failAt(reg, "unknown mapping " + quoted(reg));
            in.take();
            reg = in.expectWord("an input register");
            wrapped = true;
        }
        if (reg.text == "final_product")
            input.reg = GL_E_TIMES_F_NV;
        else if (reg.text == "color_sum")
            input.reg = GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
        else if (!lookup(rcRegisters, reg.text, input.reg))
            failAt(reg, "unknown register " + quoted(reg));
        const std::string component = takeComponent(in);
        if (component.empty())
            input.usage = variable == 6 ? GL_ALPHA : GL_RGB;
        else if (component == "a")
            input.usage = GL_ALPHA;
        else if (component == "rgb" && variable != 6)
            input.usage = GL_RGB;
        else
            failAt(in.previous(), "component \"." + component + "\" of " + quoted(reg) +
                                      " is not available for final variable " +
                                      char('A' + variable));
        if ((input.reg == GL_E_TIMES_F_NV || input.reg == GL_SPARE0_PLUS_SECONDARY_COLOR_NV) &&
            (variable > 3 || input.usage != GL_RGB))
            failAt(reg, quoted(reg) + " is available as an rgb input of \"out.rgb\" only");
        if (wrapped)
            in.expect(")");
        return input;
    }

    void finalProduct()
    {
        in.take();
        in.expect("=");
        program.final[4] = finalInput(4);
        in.expect("*");
        program.final[5] = finalInput(5);
        in.expectAfter(";");
    }

    void finalRgb()
    {
        in.expect("=");
        RcInput* f = program.final;
        if (in.isWord("lerp") && in.isSymbol("(", 1)) {
            in.take();
            in.take();
            f[0] = finalInput(0);
            in.expect(",");
            f[1] = finalInput(1);
            in.expect(",");
            f[2] = finalInput(2);
            in.expect(")");
            if (in.isSymbol("+")) {
                in.take();
                f[3] = finalInput(3);
            }
        } else {
            const RcInput first = finalInput(0);
            if (in.isSymbol("*")) {
                in.take();
                f[0] = first;
                f[1] = finalInput(1);
                if (in.isSymbol("+")) {
                    in.take();
                    f[3] = finalInput(3);
                }
            } else {
                // One input: the sum D alone.
                f[3] = first;
            }
        }
        in.expectAfter(";");
    }

    Scanner& in;
    RcProgram program;
};

CommandList rcCommands(const RcProgram& p)
{
    static const GLenum variables[7] = {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV,
                                        GL_VARIABLE_D_NV, GL_VARIABLE_E_NV, GL_VARIABLE_F_NV,
                                        GL_VARIABLE_G_NV};
    CommandList commands;
    // Constant colours.
    for (int i = 0; i < 2; ++i)
        if (p.constantGiven[i]) {
            const GLenum name = i == 0 ? GL_CONSTANT_COLOR0_NV : GL_CONSTANT_COLOR1_NV;
            std::vector<GLfloat> v(p.constant[i], p.constant[i] + 4);
            commands.push_back(
                [name, v](Issue& issue) { issue.gl.combinerParameterfvNV(name, v.data()); });
        }

    // Number of general stages: the extension needs at least one.
    std::vector<RcStage> stages = p.stages;
    if (stages.empty())
        stages.resize(1);
    const GLint count = GLint(stages.size());
    commands.push_back([count](Issue& issue) {
        issue.gl.combinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, count);
    });

    // Each stage's inputs and outputs, rgb portion first.
    for (std::size_t s = 0; s < stages.size(); ++s) {
        const GLenum stage = GLenum(GL_COMBINER0_NV + s);
        for (int which = 0; which < 2; ++which) {
            const RcPortion& portion = stages[s].portion[which];
            const GLenum name = which == 0 ? GL_RGB : GL_ALPHA;
            if (portion.given)
                for (int v = 0; v < 4; ++v) {
                    const RcInput in = portion.var[v];
                    const GLenum variable = variables[v];
                    commands.push_back([stage, name, variable, in](Issue& issue) {
                        issue.gl.combinerInputNV(stage, name, variable, in.reg, in.mapping,
                                                 in.usage);
                    });
                }
            const RcPortion o = portion;
            commands.push_back([stage, name, o](Issue& issue) {
                issue.gl.combinerOutputNV(stage, name, o.out[0], o.out[1], o.out[2], o.scale,
                                          o.bias, o.dot[0] ? GL_TRUE : GL_FALSE,
                                          o.dot[1] ? GL_TRUE : GL_FALSE,
                                          o.mux ? GL_TRUE : GL_FALSE);
            });
        }
    }

    // The final combiner.
    const GLint clamp = p.clampColorSum ? GL_TRUE : GL_FALSE;
    commands.push_back([clamp](Issue& issue) {
        issue.gl.combinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, clamp);
    });
    for (int v = 0; v < 7; ++v) {
        const RcInput in = p.final[v];
        const GLenum variable = variables[v];
        commands.push_back([variable, in](Issue& issue) {
            issue.gl.finalCombinerInputNV(variable, in.reg, in.mapping, in.usage);
        });
    }
    return commands;
}

CommandList parseRc(Scanner& in)
{
    RcParser parser(in);
    return rcCommands(parser.parse());
}

// ---------------------------------------------------------------------------------------------
// TS1.0

const int textureUnits = 4;

enum class TsArgs { Plain, Cull, Previous, Offset, OffsetScale, Dot, DotEye };

struct TsOperation {
    const char* name;
    GLenum operation;
    TsArgs args;
    bool givesColour;   // a later unit may read this unit's result
    const char* series; // dot-product series name, or null
    int step, steps;    // position in the series
};

const TsOperation tsOperations[] = {
    {"nop", GL_NONE, TsArgs::Plain, false, nullptr, 0, 0},
    {"texture_1d", GL_TEXTURE_1D, TsArgs::Plain, true, nullptr, 0, 0},
    {"texture_2d", GL_TEXTURE_2D, TsArgs::Plain, true, nullptr, 0, 0},
    {"texture_rectangle", GL_TEXTURE_RECTANGLE_NV, TsArgs::Plain, true, nullptr, 0, 0},
    {"texture_cube_map", GL_TEXTURE_CUBE_MAP_ARB, TsArgs::Plain, true, nullptr, 0, 0},
    {"pass_through", GL_PASS_THROUGH_NV, TsArgs::Plain, true, nullptr, 0, 0},
    {"cull_fragment", GL_CULL_FRAGMENT_NV, TsArgs::Cull, false, nullptr, 0, 0},
    {"dependent_ar", GL_DEPENDENT_AR_TEXTURE_2D_NV, TsArgs::Previous, true, nullptr, 0, 0},
    {"dependent_gb", GL_DEPENDENT_GB_TEXTURE_2D_NV, TsArgs::Previous, true, nullptr, 0, 0},
    {"offset_2d", GL_OFFSET_TEXTURE_2D_NV, TsArgs::Offset, true, nullptr, 0, 0},
    {"offset_2d_scale", GL_OFFSET_TEXTURE_2D_SCALE_NV, TsArgs::OffsetScale, true, nullptr, 0, 0},
    {"dot_product_2d_1of2", GL_DOT_PRODUCT_NV, TsArgs::Dot, false, "dot_product_2d", 1, 2},
    {"dot_product_2d_2of2", GL_DOT_PRODUCT_TEXTURE_2D_NV, TsArgs::Dot, true, "dot_product_2d", 2,
     2},
    {"dot_product_rectangle_1of2", GL_DOT_PRODUCT_NV, TsArgs::Dot, false,
     "dot_product_rectangle", 1, 2},
    {"dot_product_rectangle_2of2", GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, TsArgs::Dot, true,
     "dot_product_rectangle", 2, 2},
    {"dot_product_depth_replace_1of2", GL_DOT_PRODUCT_NV, TsArgs::Dot, false,
     "dot_product_depth_replace", 1, 2},
    {"dot_product_depth_replace_2of2", GL_DOT_PRODUCT_DEPTH_REPLACE_NV, TsArgs::Dot, false,
     "dot_product_depth_replace", 2, 2},
    {"dot_product_cube_map_1of3", GL_DOT_PRODUCT_NV, TsArgs::Dot, false, "dot_product_cube_map",
     1, 3},
    {"dot_product_cube_map_2of3", GL_DOT_PRODUCT_NV, TsArgs::Dot, false, "dot_product_cube_map",
     2, 3},
    {"dot_product_cube_map_3of3", GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, TsArgs::Dot, true,
     "dot_product_cube_map", 3, 3},
    {"dot_product_reflect_cube_map_eye_from_qs_1of3", GL_DOT_PRODUCT_NV, TsArgs::Dot, false,
     "dot_product_reflect_cube_map_eye_from_qs", 1, 3},
    {"dot_product_reflect_cube_map_eye_from_qs_2of3", GL_DOT_PRODUCT_NV, TsArgs::Dot, false,
     "dot_product_reflect_cube_map_eye_from_qs", 2, 3},
    {"dot_product_reflect_cube_map_eye_from_qs_3of3", GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
     TsArgs::Dot, true, "dot_product_reflect_cube_map_eye_from_qs", 3, 3},
    {"dot_product_reflect_cube_map_const_eye_1of3", GL_DOT_PRODUCT_NV, TsArgs::Dot, false,
     "dot_product_reflect_cube_map_const_eye", 1, 3},
    {"dot_product_reflect_cube_map_const_eye_2of3", GL_DOT_PRODUCT_NV, TsArgs::Dot, false,
     "dot_product_reflect_cube_map_const_eye", 2, 3},
    {"dot_product_reflect_cube_map_const_eye_3of3", GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
     TsArgs::DotEye, true, "dot_product_reflect_cube_map_const_eye", 3, 3},
};

struct TsUnit {
    const TsOperation* op = &tsOperations[0]; // nop
    GLint previous = -1;                      // unit read, or -1
    GLenum mapping = GL_NONE;                 // dot-product mapping, or none
    GLint cull[4] = {};
    float matrix[4] = {};
    float scale = 0.0f, bias = 0.0f;
    float eye[3] = {};
};

std::string seriesStep(const TsOperation& op, int step)
{
    return std::string(op.series) + "_" + std::to_string(step) + "of" + std::to_string(op.steps);
}

CommandList tsCommands(const std::vector<TsUnit>& given)
{
    CommandList commands;
    for (int i = 0; i < textureUnits; ++i) {
        const TsUnit u = i < int(given.size()) ? given[size_t(i)] : TsUnit();
        const GLenum unit = GLenum(GL_TEXTURE0_ARB + i);
        const TsArgs args = u.op->args;
        commands.push_back([unit, u](Issue& issue) {
            issue.gl.activeTextureARB(unit);
            issue.gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(u.op->operation));
        });
        if (args == TsArgs::Cull)
            commands.push_back([u](Issue& issue) {
                issue.gl.texEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, u.cull);
            });
        if (u.previous >= 0)
            commands.push_back([u](Issue& issue) {
                issue.gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV,
                                 GLint(GL_TEXTURE0_ARB + u.previous));
            });
        if (args == TsArgs::Dot || args == TsArgs::DotEye)
            commands.push_back([u](Issue& issue) {
                issue.gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
                                 GLint(u.mapping));
            });
        if (args == TsArgs::Offset || args == TsArgs::OffsetScale)
            commands.push_back([u](Issue& issue) {
                issue.gl.texEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, u.matrix);
            });
        if (args == TsArgs::OffsetScale)
            commands.push_back([u](Issue& issue) {
                issue.gl.texEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, u.scale);
                issue.gl.texEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, u.bias);
            });
        if (args == TsArgs::DotEye)
            commands.push_back([u](Issue& issue) {
                issue.gl.texEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, u.eye);
            });
    }
    commands.push_back([](Issue& issue) { issue.gl.activeTextureARB(GL_TEXTURE0_ARB); });
    return commands;
}

class TsParser {
public:
    explicit TsParser(Scanner& in) : in(in) {}

    CommandList parse()
    {
        while (in.peek().kind != Token::End) {
            const Token name = in.expectWord("a texture shader operation");
            const TsOperation* op = nullptr;
            for (const TsOperation& candidate : tsOperations)
                if (name.text == candidate.name)
                    op = &candidate;
            if (!op)
                failAt(name, "unknown texture shader operation " + quoted(name));
            if (int(units.size()) == textureUnits)
                failAt(name, "operation " + quoted(name) + " makes more than " +
                                 std::to_string(textureUnits) + " texture shader operations");
            series(*op, name);
            units.push_back(operation(*op, name));
            in.expectAfter(";");
        }
        if (!units.empty()) {
            const TsOperation& last = *units.back().op;
            if (last.series && last.step < last.steps)
                failAt(in.peek(), quoted(in.peek()) + " where " +
                                      seriesStep(last, last.step + 1) + " should follow");
        }
        return tsCommands(units);
    }

private:
    // A dot-product series fills consecutive units in order.
    void series(const TsOperation& op, const Token& at)
    {
        const TsOperation* before = units.empty() ? nullptr : units.back().op;
        if (before && before->series && before->step < before->steps &&
            (!op.series || std::strcmp(op.series, before->series) != 0 ||
             op.step != before->step + 1))
            failAt(at, quoted(at) + " where " + seriesStep(*before, before->step + 1) +
                           " should follow");
        if (op.series && op.step > 1 &&
            (!before || !before->series || std::strcmp(op.series, before->series) != 0 ||
             before->step != op.step - 1))
            failAt(at, quoted(at) + " must follow " + seriesStep(op, op.step - 1));
    }

    // "texN", an earlier unit whose result is a colour.
    GLint previousUnit()
    {
        const Token name = in.expectWord("a texture unit");
        const int current = int(units.size());
        int unit = -1;
        for (int i = 0; i < textureUnits; ++i)
            if (name.text == "tex" + std::to_string(i))
                unit = i;
        if (unit < 0)
            failAt(name, "unknown texture unit " + quoted(name));
        if (unit >= current)
            failAt(name, "texture unit " + quoted(name) + " is not an earlier unit");
        if (!units[size_t(unit)].op->givesColour)
            failAt(name, "texture unit " + quoted(name) + " gives no colour to read");
        return unit;
    }

    TsUnit operation(const TsOperation& op, const Token& name)
    {
        TsUnit u;
        u.op = &op;
        in.expect("(");
        switch (op.args) {
        case TsArgs::Plain:
            break;
        case TsArgs::Cull:
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    in.expect(",");
                const Token mode = in.expectWord("LESS_THAN_ZERO or GEQUAL_TO_ZERO");
                if (mode.text == "LESS_THAN_ZERO")
                    u.cull[i] = GL_LESS;
                else if (mode.text == "GEQUAL_TO_ZERO")
                    u.cull[i] = GL_GEQUAL;
                else
                    failAt(mode, "unknown cull mode " + quoted(mode));
            }
            break;
        case TsArgs::Previous:
            u.previous = previousUnit();
            break;
        case TsArgs::Offset:
        case TsArgs::OffsetScale:
            u.previous = previousUnit();
            for (float& m : u.matrix) {
                in.expect(",");
                m = takeNumber(in);
            }
            if (op.args == TsArgs::OffsetScale) {
                in.expect(",");
                u.scale = takeNumber(in);
                in.expect(",");
                u.bias = takeNumber(in);
            }
            break;
        case TsArgs::Dot:
        case TsArgs::DotEye:
            u.mapping = GL_UNSIGNED_IDENTITY_NV;
            if (in.isWord("expand") && in.isSymbol("(", 1)) {
                in.take();
                in.take();
                u.previous = previousUnit();
                in.expect(")");
                u.mapping = GL_EXPAND_NORMAL_NV;
            } else {
                u.previous = previousUnit();
            }
            if (op.args == TsArgs::DotEye)
                for (float& e : u.eye) {
                    in.expect(",");
                    e = takeNumber(in);
                }
            break;
        }
        if (!in.isSymbol(")"))
            failAt(in.peek(), "expected \")\" to close " + quoted(name) + ", found " +
                                  quoted(in.peek()));
        in.take();
        return u;
    }

    Scanner& in;
    std::vector<TsUnit> units;
};

CommandList parseTs(Scanner& in)
{
    TsParser parser(in);
    return parser.parse();
}

// ---------------------------------------------------------------------------------------------
// VP1.0, VSP1.0 and VCP1.0

const int maxInstructions = 128;
const int constantRegisters = 96;
const int temporaryRegisters = 12;

const char* const attributeNames[16] = {"OPOS", "WGHT", "NRML", "COL0", "COL1", "FOGC",
                                        nullptr, nullptr, "TEX0", "TEX1", "TEX2", "TEX3",
                                        "TEX4", "TEX5", "TEX6", "TEX7"};
const char* const outputNames[] = {"HPOS", "COL0", "COL1", "BFC0", "BFC1", "FOGC", "PSIZ",
                                   "TEX0", "TEX1", "TEX2", "TEX3", "TEX4", "TEX5", "TEX6",
                                   "TEX7"};

enum class VpOperands { Address, Vector, Scalar, Two, Three };

struct VpOpcode {
    const char* name;
    VpOperands operands;
};

const VpOpcode vpOpcodes[] = {
    {"ARL", VpOperands::Address}, {"MOV", VpOperands::Vector}, {"LIT", VpOperands::Vector},
    {"RCP", VpOperands::Scalar},  {"RSQ", VpOperands::Scalar}, {"EXP", VpOperands::Scalar},
    {"LOG", VpOperands::Scalar},  {"MUL", VpOperands::Two},    {"ADD", VpOperands::Two},
    {"DP3", VpOperands::Two},     {"DP4", VpOperands::Two},    {"DST", VpOperands::Two},
    {"MIN", VpOperands::Two},     {"MAX", VpOperands::Two},    {"SLT", VpOperands::Two},
    {"SGE", VpOperands::Two},     {"MAD", VpOperands::Three},
};

// "R0".."R11": the register number, or -1 for another word.
int temporaryIndex(const std::string& word)
{
    if (word.size() < 2 || word.size() > 3 || word[0] != 'R')
        return -1;
    int value = -1;
    const auto result = std::from_chars(word.data() + 1, word.data() + word.size(), value);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() ||
        (word.size() == 3 && word[1] == '0'))
        return -1;
    return value;
}

class VpParser {
public:
    VpParser(Scanner& in, bool stateProgram) : in(in), stateProgram(stateProgram) {}

    // Checks the program; returns the END token.
    Token parse()
    {
        int instructions = 0;
        for (;;) {
            const Token op = in.peek();
            if (op.kind == Token::Word && op.text == "END") {
                in.take();
                break;
            }
            if (op.kind == Token::End)
                failAt(op, "expected \"END\", found " + quoted(op));
            if (op.kind != Token::Word)
                failAt(op, "expected an instruction, found " + quoted(op));
            const VpOpcode* opcode = nullptr;
            for (const VpOpcode& candidate : vpOpcodes)
                if (op.text == candidate.name)
                    opcode = &candidate;
            if (!opcode)
                failAt(op, "unknown opcode " + quoted(op));
            if (instructions == maxInstructions)
                failAt(op, "instruction " + quoted(op) + " makes more than " +
                               std::to_string(maxInstructions) + " instructions");
            in.take();
            instruction(*opcode);
            in.expectAfter(";");
            ++instructions;
        }
        const Token end = in.previous();
        if (!stateProgram && !writesPosition)
            failAt(end, "the program does not write o[HPOS]");
        return end;
    }

private:
    void instruction(const VpOpcode& opcode)
    {
        attributeRead.clear();
        constantRead.clear();
        if (opcode.operands == VpOperands::Address) {
            const Token a = in.take();
            if (a.kind != Token::Word || a.text != "A0" || !in.isSymbol(".") ||
                !in.isWord("x", 1))
                failAt(a, "ARL writes \"A0.x\", found " + quoted(a));
            in.take();
            in.take();
            in.expect(",");
            source(true);
            return;
        }
        destination();
        const int sources = opcode.operands == VpOperands::Three ? 3
                            : opcode.operands == VpOperands::Two ? 2
                                                                 : 1;
        for (int i = 0; i < sources; ++i) {
            in.expect(",");
            source(opcode.operands == VpOperands::Scalar);
        }
    }

    void destination()
    {
        const Token reg = in.expectWord("a destination register");
        if (reg.text == "o") {
            if (stateProgram)
                failAt(reg, "a vertex state program writes no " + quoted(reg) + " registers");
            in.expect("[");
            const Token name = in.expectWord("an output register name");
            bool known = false;
            for (const char* output : outputNames)
                known = known || name.text == output;
            if (!known)
                failAt(name, "unknown output register " + quoted(name));
            in.expect("]");
            if (name.text == "HPOS")
                writesPosition = true;
        } else if (reg.text == "c") {
            if (!stateProgram)
                failAt(reg, "a vertex program cannot write " + quoted(reg) + " registers");
            in.expect("[");
            takeIndex(in, constantRegisters - 1, "constant register");
            in.expect("]");
        } else if (reg.text == "v") {
            failAt(reg, "attribute registers " + quoted(reg) + " are read-only");
        } else {
            const int r = temporaryIndex(reg.text);
            if (r < 0 || r >= temporaryRegisters)
                failAt(reg, "unknown register " + quoted(reg));
        }
        if (in.isSymbol(".")) {
            in.take();
            const Token mask = in.expectWord("a write mask");
            if (!isMask(mask.text))
                failAt(mask, "bad write mask " + quoted(mask));
        }
    }

    static bool isMask(const std::string& mask)
    {
        static const std::string order = "xyzw";
        std::size_t next = 0;
        for (char c : mask) {
            const std::size_t at = order.find(c, next);
            if (at == std::string::npos)
                return false;
            next = at + 1;
        }
        return !mask.empty();
    }

    void source(bool scalar)
    {
        if (in.isSymbol("-"))
            in.take();
        const Token reg = in.expectWord("a source register");
        if (reg.text == "v") {
            // The register as written, "v[3]" or "v[NRML]", for the messages.
            in.expect("[");
            int index = -1;
            std::string written = "v[" + in.peek().text + "]";
            if (in.peek().kind == Token::Number) {
                index = takeIndex(in, 15, "attribute register");
            } else {
                const Token name = in.expectWord("an attribute register");
                for (int i = 0; i < 16; ++i)
                    if (attributeNames[i] && name.text == attributeNames[i])
                        index = i;
                if (index < 0)
                    failAt(name, "unknown attribute register " + quoted(name));
            }
            in.expect("]");
            if (stateProgram && index != 0)
                failAt(reg, "a vertex state program reads v[0] only, found " + quoted(written));
            readOnce(attributeRead, std::to_string(index), reg, written, "attribute");
        } else if (reg.text == "c") {
            // The register as written, "c[5]" or "c[A0.x-2]", for the messages.
            in.expect("[");
            std::string key;
            std::string written = "c[";
            if (in.isWord("A0")) {
                in.take();
                in.expect(".");
                const Token x = in.expectWord("\"x\"");
                if (x.text != "x")
                    failAt(x, "expected \"x\", found " + quoted(x));
                written += "A0.x";
                int offset = 0;
                if (in.isSymbol("+") || in.isSymbol("-")) {
                    const std::string sign = in.take().text;
                    written += sign + in.peek().text;
                    offset = addressOffset(sign);
                }
                key = "A0.x" + std::to_string(offset);
            } else {
                written += in.peek().text;
                key = std::to_string(takeIndex(in, constantRegisters - 1, "constant register"));
            }
            written += "]";
            in.expect("]");
            readOnce(constantRead, key, reg, written, "constant");
        } else if (reg.text == "o") {
            failAt(reg, "output registers " + quoted(reg) + " are write-only");
        } else {
            const int r = temporaryIndex(reg.text);
            if (r < 0 || r >= temporaryRegisters)
                failAt(reg, "unknown register " + quoted(reg));
        }
        // Swizzle: one component (replicated) or four.
        int components = 4;
        if (in.isSymbol(".")) {
            in.take();
            const Token swizzle = in.expectWord("a swizzle");
            const bool letters = swizzle.text.find_first_not_of("xyzw") == std::string::npos;
            if (!letters || (swizzle.text.size() != 1 && swizzle.text.size() != 4))
                failAt(swizzle, "bad swizzle " + quoted(swizzle));
            components = int(swizzle.text.size());
        }
        if (scalar && components != 1)
            failAt(in.previous(), "a scalar operand needs one component after " +
                                      quoted(in.previous()));
    }

    // The number after "A0.x+" or "A0.x-": with its sign an offset in -64..63.
    int addressOffset(const std::string& sign)
    {
        const Token number = in.peek();
        if (number.kind != Token::Number)
            failAt(number, "expected address offset, found " + quoted(number));
        const bool minus = sign == "-";
        int magnitude = -1;
        const char* first = number.text.data();
        const char* last = first + number.text.size();
        const auto result = std::from_chars(first, last, magnitude);
        if (result.ec != std::errc() || result.ptr != last || magnitude > (minus ? 64 : 63))
            failAt(number, "address offset " + quoted(sign + number.text) +
                               " out of range -64..63");
        in.take();
        return minus ? -magnitude : magnitude;
    }

    // One instruction reads one distinct register of a kind; key names the register read.
    void readOnce(std::string& seen, const std::string& key, const Token& at,
                  const std::string& written, const char* kind)
    {
        if (!seen.empty() && seen != key)
            failAt(at, std::string("a second ") + kind + " register " + quoted(written) +
                           " in one instruction");
        seen = key;
    }

    Scanner& in;
    bool stateProgram;
    bool writesPosition = false;
    std::string attributeRead, constantRead;
};

CommandList vpCommands(const char* text, const Token& end, bool stateProgram, bool idGiven,
                       GLuint id)
{
    const std::string program(text, end.offset + end.length);
    const GLenum target = stateProgram ? GL_VERTEX_STATE_PROGRAM_NV : GL_VERTEX_PROGRAM_NV;
    CommandList commands;
    commands.push_back([idGiven, id](Issue& issue) {
        issue.programId = id;
        if (!idGiven)
            issue.gl.genProgramsNV(1, &issue.programId);
    });
    commands.push_back([target, program](Issue& issue) {
        issue.gl.loadProgramNV(target, issue.programId, GLsizei(program.size()),
                               reinterpret_cast<const GLubyte*>(program.data()));
    });
    if (stateProgram)
        commands.push_back([](Issue& issue) {
            static const GLfloat origin[4] = {0, 0, 0, 0};
            issue.gl.executeProgramNV(GL_VERTEX_STATE_PROGRAM_NV, issue.programId, origin);
        });
    else
        commands.push_back([](Issue& issue) {
            issue.gl.bindProgramNV(GL_VERTEX_PROGRAM_NV, issue.programId);
        });
    return commands;
}

CommandList parseVcp(Scanner& in)
{
    CommandList commands;
    std::set<int> written;
    for (;;) {
        const Token t = in.peek();
        if (t.kind == Token::Word && t.text == "END")
            break;
        if (t.kind == Token::End)
            failAt(t, "expected \"END\", found " + quoted(t));
        if (t.kind != Token::Word || t.text != "c")
            failAt(t, "expected \"c[\", found " + quoted(t));
        in.take();
        in.expect("[");
        const GLuint index = GLuint(takeIndex(in, constantRegisters - 1, "constant register"));
        in.expect("]");
        in.expect("=");
        std::vector<GLfloat> values(4);
        takeNumbers(in, values.data(), 4);
        in.expectAfter(";");
        commands.push_back([index, values](Issue& issue) {
            issue.gl.programParameter4fvNV(GL_VERTEX_PROGRAM_NV, index, values.data());
        });
    }
    return commands;
}

// ---------------------------------------------------------------------------------------------
// Languages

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

// Whether the "not applied" notice was printed, per language.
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
        return parseRc(in);
    }
    case Language::TS: {
        Scanner in(text, start, Comments::CStyle);
        return parseTs(in);
    }
    case Language::VP:
    case Language::VSP: {
        Scanner in(text, start, Comments::Hash);
        const bool state = header.language == Language::VSP;
        VpParser parser(in, state);
        const Token end = parser.parse();
        return vpCommands(text, end, state, idGiven, id);
    }
    case Language::VCP: {
        Scanner in(text, start, Comments::Hash);
        return parseVcp(in);
    }
    case Language::Unsupported:
        break;
    }
    throw ParseError{std::string("line 1: \"") + header.text + "\" programs are not supported"};
}

} // namespace

void nvparse(const char* text, int argc, ...)
{
    setErrors({});

    // Step 1: the header names the language.
    if (!text) {
        setErrors({"line 1: no program text"});
        return;
    }
    if (*text == '\0') {
        setErrors({"line 1: empty program text"});
        return;
    }
    const Header* header = findHeader(text);
    if (!header) {
        std::size_t length = 0;
        while (text[length] != '\0' && !std::isspace(static_cast<unsigned char>(text[length])))
            ++length;
        std::string word(text, std::min<std::size_t>(length, 40));
        setErrors({word.empty() ? std::string("line 1: expected a program header")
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
            setErrors({"line 1: program id " + std::to_string(given) + " is not above 0"});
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
        setErrors({error.message});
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
    return errorPointers.data();
}

void nvparse_print_errors(FILE* stream)
{
    if (!stream)
        return;
    for (const std::string& message : errorMessages)
        std::fprintf(stream, "%s\n", message.c_str());
    std::fflush(stream);
}

const NvparseDispatch* nvparse_set_dispatch(const NvparseDispatch* table)
{
    const NvparseDispatch* before = currentDispatch;
    currentDispatch = table ? table : &defaultDispatch;
    return before;
}

const NvparseDispatch* nvparse_get_dispatch()
{
    return currentDispatch;
}
