// VP1.0 and VSP1.0, the GL_NV_vertex_program language, checked and loaded as written up to END;
// VCP1.0, the constants of vertex programs (the grammars are in nvparse.h).
#include "kits/nvparse/VertexPrograms.h"

#include <GL/glext.h>

#include <charconv>
#include <string>
#include <vector>

namespace kits::nvparse {

namespace {

// Limits checked while parsing: instructions per program, the constant registers c[0]..c[95] and
// the temporaries R0..R11.
const int maxInstructions = 128;
const int constantRegisters = 96;
const int temporaryRegisters = 12;

// Indexed by attribute number; slots 6 and 7 have no name, so v[6] and v[7] can only be written by
// number.
const char* const attributeNames[16] = {"OPOS", "WGHT", "NRML", "COL0", "COL1", "FOGC",
                                        nullptr, nullptr, "TEX0", "TEX1", "TEX2", "TEX3",
                                        "TEX4", "TEX5", "TEX6", "TEX7"};
const char* const outputNames[] = {"HPOS", "COL0", "COL1", "BFC0", "BFC1", "FOGC", "PSIZ",
                                   "TEX0", "TEX1", "TEX2", "TEX3", "TEX4", "TEX5", "TEX6",
                                   "TEX7"};

// How many sources an opcode takes: Address is ARL's single scalar source, Vector and Scalar take
// one, Two and Three take two and three.
enum class VpOperands { Address, Vector, Scalar, Two, Three };

struct VpOpcode {
    const char* name;
    VpOperands operands;
};

// Searched linearly by name in parse(); a word missing here is reported as an unknown opcode.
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
    // Only "R" plus one or two digits gets through; from_chars must use every remaining character,
    // and a two-digit number may not start with 0, so "R05" and "Rx" give -1 while "R12" gives 12
    // and is rejected by the caller's range check.
    if (word.size() < 2 || word.size() > 3 || word[0] != 'R')
        return -1;
    int value = -1;
    const auto result = std::from_chars(word.data() + 1, word.data() + word.size(), value);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() ||
        (word.size() == 3 && word[1] == '0'))
        return -1;
    return value;
}

// Checks one VP1.0 or VSP1.0 program token by token; stateProgram switches the rules for which
// registers may be read and written.
class VpParser {
public:
    VpParser(Scanner& in, bool stateProgram) : in(in), stateProgram(stateProgram) {}

    // Checks the program; returns the END token.
    Token parse()
    {
        // The opcode is only peeked, so every error below points at it; it is taken once it is
        // known and within the limit.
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
            // Checked before counting, so the 129th instruction is the one reported.
            if (instructions == maxInstructions)
                failAt(op, "instruction " + quoted(op) + " makes more than " +
                               std::to_string(maxInstructions) + " instructions");
            in.take();
            instruction(*opcode);
            in.expectAfter(";");
            ++instructions;
        }
        // The END just taken; its offset and length tell vpCommands where the program text ends.
        const Token end = in.previous();
        // Only a vertex program must write o[HPOS]; a state program cannot write o at all.
        if (!stateProgram && !writesPosition)
            failAt(end, "the program does not write o[HPOS]");
        return end;
    }

private:
    void instruction(const VpOpcode& opcode)
    {
        // The one-register-per-kind rule of readOnce holds within one instruction, so what was
        // seen is cleared for each new one.
        attributeRead.clear();
        constantRead.clear();
        if (opcode.operands == VpOperands::Address) {
            // A0 is taken, then "." and "x" are only looked at; they are taken after the check so
            // the message quotes the register.
            const Token a = in.take();
            if (a.kind != Token::Word || a.text != "A0" || !in.isSymbol(".") ||
                !in.isWord("x", 1))
                failAt(a, "ARL writes \"A0.x\", found " + quoted(a));
            in.take();
            in.take();
            in.expect(",");
            // ARL's source counts as scalar, so it needs a one-component swizzle.
            source(true);
            return;
        }
        destination();
        const int sources = opcode.operands == VpOperands::Three ? 3
                            : opcode.operands == VpOperands::Two ? 2
                                                                 : 1;
        for (int i = 0; i < sources; ++i) {
            in.expect(",");
            // Scalar opcodes (RCP, RSQ, EXP, LOG) need each source to select a single component.
            source(opcode.operands == VpOperands::Scalar);
        }
    }

    void destination()
    {
        // o[name] only in vertex programs, c[index] only in state programs, v never, otherwise a
        // temporary R0..R11.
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
        // The write mask is optional; without it all four components are written.
        if (in.isSymbol(".")) {
            in.take();
            const Token mask = in.expectWord("a write mask");
            if (!isMask(mask.text))
                failAt(mask, "bad write mask " + quoted(mask));
        }
    }

    // Letters must be from xyzw, each at most once and in that order: "xz" passes, while "zx"
    // fails because 'x' is searched only after 'z', and "xx" fails the same way; an empty mask
    // fails.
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
            // Built from the peeked token before it is consumed, so the message shows what was
            // written.
            std::string written = "v[" + in.peek().text + "]";
            if (in.peek().kind == Token::Number) {
                index = takeIndex(in, 15, "attribute register");
            } else {
                const Token name = in.expectWord("an attribute register");
                // v[2] and v[NRML] resolve to the same index, so readOnce treats them as one
                // register.
                for (int i = 0; i < 16; ++i)
                    if (attributeNames[i] && name.text == attributeNames[i])
                        index = i;
                if (index < 0)
                    failAt(name, "unknown attribute register " + quoted(name));
            }
            in.expect("]");
            // The check comes after the closing bracket so that any index or name error is
            // reported first.
            if (stateProgram && index != 0)
                failAt(reg, "a vertex state program reads v[0] only, found " + quoted(written));
            readOnce(attributeRead, std::to_string(index), reg, written, "attribute");
        } else if (reg.text == "c") {
            // The register as written, "c[5]" or "c[A0.x-2]", for the messages.
            in.expect("[");
            // key identifies the register for readOnce: an absolute index such as "5", or "A0.x"
            // plus the signed offset, so c[A0.x-2] gives "A0.x-2" and c[A0.x] gives "A0.x0".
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
                    // The offset's text is added before addressOffset checks it; an error thrown
                    // there ends parsing anyway.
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
        // in.previous() is the last token of the operand, the swizzle or the closing bracket, so
        // the message points at the end of the operand.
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
        // The range is asymmetric: "-64" gives -64, "+64" fails. A text such as "1.5" fails
        // because from_chars stops before the end.
        if (result.ec != std::errc() || result.ptr != last || magnitude > (minus ? 64 : 63))
            failAt(number, "address offset " + quoted(sign + number.text) +
                               " out of range -64..63");
        // Taken only once valid, so the error points at the number itself.
        in.take();
        return minus ? -magnitude : magnitude;
    }

    // One instruction reads one distinct register of a kind; key names the register read.
    void readOnce(std::string& seen, const std::string& key, const Token& at,
                  const std::string& written, const char* kind)
    {
        // An empty seen means nothing of this kind has been read yet; reading the same key again
        // passes ("MUL R0, c[1], c[1]"), while a different one fails ("ADD R0, c[1], c[2]").
        if (!seen.empty() && seen != key)
            failAt(at, std::string("a second ") + kind + " register " + quoted(written) +
                           " in one instruction");
        seen = key;
    }

    // Parser state: writesPosition collects o[HPOS] writes over the whole program; the two strings
    // hold the key of the register read in the current instruction.
    Scanner& in;
    bool stateProgram;
    bool writesPosition = false;
    std::string attributeRead, constantRead;
};

// Builds the commands in the order they must run: set or generate the id, load the text, then
// execute or bind.
CommandList vpCommands(const char* text, const Token& end, bool stateProgram, bool idGiven,
                       GLuint id)
{
    // text must be the text the scanner read from, since offsets count from its start: an END at
    // offset 100 gives the 103 bytes up to and including "END".
    const std::string program(text, end.offset + end.length);
    const GLenum target = stateProgram ? GL_VERTEX_STATE_PROGRAM_NV : GL_VERTEX_PROGRAM_NV;
    CommandList commands;
    // The id is stored in issue.programId, where the later commands of this list read it.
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
            // The four parameters passed to the state program, all zero.
            static const GLfloat origin[4] = {0, 0, 0, 0};
            issue.gl.executeProgramNV(GL_VERTEX_STATE_PROGRAM_NV, issue.programId, origin);
        });
    else
        commands.push_back([](Issue& issue) {
            issue.gl.bindProgramNV(GL_VERTEX_PROGRAM_NV, issue.programId);
        });
    return commands;
}

} // namespace

CommandList parseVertexProgram(Scanner& in, const char* text, bool stateProgram, bool idGiven,
                               GLuint id)
{
    // Parsing comes first, so no commands are built for a program that fails.
    VpParser parser(in, stateProgram);
    const Token end = parser.parse();
    return vpCommands(text, end, stateProgram, idGiven, id);
}

CommandList parseVertexConstants(Scanner& in)
{
    CommandList commands;
    for (;;) {
        // END is only peeked, so it stays in the scanner, unlike in VpParser::parse().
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
        // Held by value in the vector so that the command owns its four numbers after parsing.
        std::vector<GLfloat> values(4);
        takeNumbers(in, values.data(), 4);
        in.expectAfter(";");
        // Each statement becomes one command; two statements for the same register both run, the
        // later one last.
        commands.push_back([index, values](Issue& issue) {
            issue.gl.programParameter4fvNV(GL_VERTEX_PROGRAM_NV, index, values.data());
        });
    }
    return commands;
}

} // namespace kits::nvparse
