/*
 * Compiles an infix text expression into a postfix program in one shunting-yard pass, then runs
 * that program on a value stack. Parser lexes one token at a time. It puts operands straight into
 * code, and the values of numbers into constants in the same order. It holds operators on a stack
 * until precedence or a closing bracket pops them. An operand count kept against operator arity
 * catches a missing operand or operator. evaluate walks code once and takes constants in order.
 * Its two-operand steps go through binary, whose helpers return NaN, infinity or the dividend
 * where plain arithmetic would raise an exception.
 */
#include "base/expression/LineSthScalarEngineVz.h"

#include "base/support/Warning.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Prefix of every message that Parser and dump print through warn.
const char* const where = "LineSthScalarEngineVz::Parser";

// One lexed token. Parser advances s by length after handling it, so a zero length either ends the
// parse through an error or is set by readNumber.
struct Token {
    int code;
    int length; // characters taken; numbers are measured by the number reader
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII only; it lets the keywords match in any case.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The keywords, each the only one that its first letter may start.
struct Keyword {
    const char* word;
    int code;
};
// keywordFor returns the first entry whose first letter matches, so a second word sharing a first
// letter would never be found.
const Keyword keywords[] = {
    {"ABS", LineSthScalarEngineVz::CODE_ABS},     {"CURVATURE", LineSthScalarEngineVz::CODE_CURVATURE},
    {"DEPTH", LineSthScalarEngineVz::CODE_DEPTH}, {"ISO", LineSthScalarEngineVz::CODE_ISO},
    {"LIGHT", LineSthScalarEngineVz::CODE_LIGHT}, {"RIM", LineSthScalarEngineVz::CODE_RIM},
    {"TAPER", LineSthScalarEngineVz::CODE_TAPER}};

// Linear scan; the letter is upper-cased, so 'd' finds DEPTH.
const Keyword* keywordFor(char letter)
{
    for (const Keyword& k : keywords)
        if (k.word[0] == upper(letter))
            return &k;
    return nullptr;
}

// How dump writes each opcode other than a number.
const char* const words[] = {"?",   "?",   "?",   "CURVATURE", "DEPTH", "LIGHT", "RIM",
                             "ISO", "TAPER", "+", "-",         "*",     "/",     "NEG",
                             "^",   "<",   ">",   "ABS",       "(",     ")"};

// The token at s (not at the end of the text).
Token lex(const char* s)
{
    using E = LineSthScalarEngineVz;
    // Each single-character token maps straight to its code. A number's length is left at 0
    // because only readNumber knows where the number ends.
    switch (*s) {
    case ' ':
    case '\t':
        return {E::CODE_BLANK, 1};
    case '(':
        return {E::CODE_OPEN, 1};
    case ')':
        return {E::CODE_CLOSE, 1};
    case '*':
        return {E::CODE_MULTIPLY, 1};
    case '+':
        return {E::CODE_ADD, 1};
    case '-':
        return {E::CODE_SUBTRACT, 1};
    case '/':
        return {E::CODE_DIVIDE, 1};
    case '<':
        return {E::CODE_MINIMUM, 1};
    case '>':
        return {E::CODE_MAXIMUM, 1};
    case '^':
        return {E::CODE_POWER, 1};
    // A leading point starts a number such as ".5".
    case '.':
        return {E::CODE_NUMBER, 0};
    default:
        break;
    }
    if (isDigit(*s))
        return {E::CODE_NUMBER, 0};
    // A keyword, compared without case over its whole length; the text goes on right after it.
    if (const Keyword* k = keywordFor(*s)) {
        // Counts matching characters. For "dep+", i stops at 3 because '+' is not 'T'; word[3] is
        // then not the end, so the token is invalid. For "Depth", i reaches 5 and the token is
        // DEPTH with length 5.
        int i = 0;
        while (k->word[i] && s[i] && upper(s[i]) == k->word[i])
            ++i;
        if (!k->word[i])
            return {k->code, i};
    }
    // Covers any other character, including letters that start no keyword. The zero length does no
    // harm because Parser stops on the error.
    return {E::CODE_INVALID, 0};
}

// A double as a float without a floating-point exception: out of range is infinite.
float narrow(double d)
{
    // NaN is tested first because both range comparisons are false for it. A d of exactly FLT_MAX
    // stays finite, while 1e39 becomes infinity.
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    if (d > double(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (d < -double(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return float(d);
}

// Reads the number at s: integer digits, then an optional point and fraction digits.  A number
// that starts with a point needs a fraction digit unless another point follows, and must not be
// followed by a point when it has one.  Digits beyond what a double can carry are read and
// ignored, so no power of ten ever overflows.
bool readNumber(const char* s, float& value, int& length)
{
    // For "12.5", the digit loop gives v = 12 and i = 2. The point makes i = 3, the fraction adds
    // 5/10, and length ends at 4.
    const bool startsWithPoint = *s == '.';
    double v = 0.0;
    int i = 0;
    for (; isDigit(s[i]); ++i)
        if (v < 1e300)
            v = v * 10.0 + (s[i] - '0');
    int fractionDigits = 0;
    if (s[i] == '.') {
        ++i;
        double scale = 1.0;
        for (; isDigit(s[i]); ++i) {
            if (++fractionDigits <= 60) { // 1e-60 is far below the smallest float
                scale *= 10.0;
                v += (s[i] - '0') / scale;
            }
        }
    }
    length = i;
    // ".5" is accepted, "." alone is rejected, and ".5." is rejected. "5." is accepted because it
    // does not start with a point.
    if (startsWithPoint && ((fractionDigits == 0 && s[i] != '.') || (fractionDigits > 0 && s[i] == '.')))
        return false;
    value = narrow(v);
    return true;
}

// Higher binds tighter. The open bracket's 0 keeps any operator from popping past it. ABS shares 4
// with ^, so "ABS 2 ^ 2" pops ABS first and means (ABS 2)^2, while "-2^2" keeps NEGATE below ^ and
// gives -4.
int precedence(int code)
{
    using E = LineSthScalarEngineVz;
    switch (code) {
    case E::CODE_ADD:
    case E::CODE_SUBTRACT:
        return 1;
    case E::CODE_MULTIPLY:
    case E::CODE_DIVIDE:
        return 2;
    case E::CODE_NEGATE:
        return 3;
    case E::CODE_POWER:
    case E::CODE_MINIMUM:
    case E::CODE_MAXIMUM:
    case E::CODE_ABS:
        return 4;
    default:
        return 0; // the open bracket
    }
}

// Decides how many operands Parser subtracts from its count.
bool isUnary(int code)
{
    return code == LineSthScalarEngineVz::CODE_NEGATE || code == LineSthScalarEngineVz::CODE_ABS;
}

// ---------------------------------------------------------------------------------------------
// Arithmetic without floating-point exceptions

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// inf + -inf is answered directly, before the double sum can raise invalid. Two large finite
// floats can sum beyond FLT_MAX, and narrow makes that infinity.
float add(float a, float b)
{
    if (std::isinf(a) && std::isinf(b) && std::signbit(a) != std::signbit(b))
        return notANumber;
    return narrow(double(a) + double(b));
}

float multiply(float a, float b)
{
    // 0 times infinity, in either order, is answered directly as NaN.
    if ((a == 0.0f && std::isinf(b)) || (std::isinf(a) && b == 0.0f))
        return notANumber;
    return narrow(double(a) * double(b)); // float products never overflow a double
}

float divide(float a, float b)
{
    // The negated test also catches a NaN divisor. For example, 5/0 and 5/1e-7 both give 5.
    if (!(std::fabs(double(b)) > 1e-6))
        return a; // division by (nearly) zero keeps the dividend
    if (std::isinf(a) && std::isinf(b))
        return notANumber;
    return narrow(double(a) / double(b));
}

bool isOddInteger(double y)
{
    // fmod keeps the sign of y: -3 gives -1 and 3 gives 1, both odd, while 3.5 gives 1.5.
    return std::isfinite(y) && std::fabs(std::fmod(y, 2.0)) == 1.0;
}

float power(float a, float b)
{
    // y == 0 gives 1 for every x, including 0 and infinity; NaN never reaches here because binary
    // filters it.
    const double x = a, y = b;
    if (y == 0.0)
        return 1.0f;
    // signbit counts -0 as negative, so (-0)^-3 gives -infinity, and (-2)^3 is negative.
    const bool negativeResult = std::signbit(x) && isOddInteger(y);
    // A zero base with a negative exponent returns infinity without dividing.
    if (x == 0.0) {
        if (y < 0.0)
            return negativeResult ? -infinity : infinity;
        return negativeResult ? -0.0f : 0.0f;
    }
    // |x| == 1 gives 1; 2^inf gives infinity; 0.5^inf gives 0.
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0)
            return 1.0f;
        return (ax > 1.0) == (y > 0.0) ? infinity : 0.0f;
    }
    if (std::isinf(x)) {
        if (y > 0.0)
            return negativeResult ? -infinity : infinity;
        return negativeResult ? -0.0f : 0.0f;
    }
    // A negative base with a fractional exponent has no real result.
    if (x < 0.0 && std::floor(y) != y)
        return notANumber;
    // Finite, non-zero x and finite y: keep pow inside the double range.
    const double exponent = y * std::log2(std::fabs(x));
    if (exponent > 128.5)
        return negativeResult ? -infinity : infinity;
    if (exponent < -160.0)
        return negativeResult ? -0.0f : 0.0f;
    return narrow(std::pow(x, y));
}

// NaN by its bits: a comparison would raise the invalid exception for a signalling NaN.
bool isNaN(float v)
{
    // With the sign masked off, 0x7f800000 is the bit pattern of infinity, and any larger pattern
    // is a NaN.
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7fffffffu) > 0x7f800000u;
}

// One two-operand step, a replaced by a op b.
float binary(int code, float a, float b)
{
    using E = LineSthScalarEngineVz;
    // Filtering here means no helper ever sees a NaN operand.
    if (isNaN(a) || isNaN(b))
        return notANumber;
    switch (code) {
    case E::CODE_ADD:
        return add(a, b);
    case E::CODE_SUBTRACT:
        return add(a, -b);
    case E::CODE_MULTIPLY:
        return multiply(a, b);
    case E::CODE_DIVIDE:
        return divide(a, b);
    case E::CODE_POWER:
        return power(a, b);
    case E::CODE_MINIMUM:
        // Equal operands return a.
        return b < a ? b : a;
    default: // maximum
        return b > a ? b : a;
    }
}

} // namespace

bool LineSthScalarEngineVz::Parser(const char* newText)
{
    // Compares string contents, so the same text from a new buffer still returns at once.
    if (newText && text == newText)
        return true;
    // The engine is reset before anything else, so NULL leaves it empty.
    usedVariables = 0;
    code.clear();
    constants.clear();
    text.clear();
    if (!newText)
        return true;
    text = newText;

    // operators holds pending operators. depth counts open brackets. operands tracks how many
    // values the program would leave on the stack.
    std::vector<signed char> operators;
    int depth = 0;
    int operands = 0;
    // True at the start, after '(' and after an operator: the places where '-' means negation.
    bool expectingOperand = true;
    bool error = false;
    // Moves the top pending operator into the program.
    auto popInto = [&]() {
        code.push_back(operators.back());
        operators.pop_back();
    };

    // Stops at the end of the text or at the first error.
    for (const char* s = newText; *s && !error;) {
        Token token = lex(s);
        switch (token.code) {
        case CODE_BLANK:
            break;
        case CODE_NUMBER: {
            // The opcode goes in even when the read fails; the error path later clears code and
            // constants together.
            code.push_back(CODE_NUMBER);
            expectingOperand = false;
            ++operands;
            float value = 0.0f;
            if (readNumber(s, value, token.length)) {
                constants.push_back(value);
            } else {
                warn(where, "bad float format");
                error = true;
            }
            break;
        }
        case CODE_CURVATURE:
        case CODE_DEPTH:
        case CODE_LIGHT:
        case CODE_RIM:
        case CODE_ISO:
        case CODE_TAPER:
            code.push_back(static_cast<signed char>(token.code));
            expectingOperand = false;
            ++operands;
            // CURVATURE (code 3) sets bit 1 and TAPER (code 8) sets bit 32, matching VariableBit.
            usedVariables |= 1 << (token.code - CODE_CURVATURE);
            break;
        case CODE_OPEN:
            operators.push_back(CODE_OPEN);
            ++depth;
            expectingOperand = true;
            break;
        case CODE_CLOSE:
            // Pops every operator down to the matching '('.
            while (!operators.empty() && operators.back() != CODE_OPEN)
                popInto();
            --depth;
            expectingOperand = false;
            // A ')' with no open bracket finds the stack empty, as in ")2".
            if (operators.empty()) {
                warn(where, "missing '('");
                error = true;
            } else {
                // Discards the '(' itself; brackets never reach code.
                operators.pop_back();
            }
            break;
        case CODE_INVALID:
            // token.code is always CODE_INVALID here, so the message shows 0.
            warn(where, "code %i!=operator\n", token.code);
            error = true;
            break;
        default: { // an operator
            int op = token.code;
            // "2*-3" turns the minus into NEGATE, since an operand is expected after '*'.
            if (op == CODE_SUBTRACT && expectingOperand)
                op = CODE_NEGATE;
            // The >= pops equal precedence, so "2-3-1" compiles to 2 3 - 1 -.
            while (!operators.empty() && precedence(operators.back()) >= precedence(op))
                popInto();
            operators.push_back(static_cast<signed char>(op));
            // A binary operator lowers the count by one and a unary one leaves it unchanged. For
            // "2+3" the count goes 1, 0, 1.
            operands += 1 - (isUnary(op) ? 1 : 2);
            expectingOperand = true;
            break;
        }
        }
        s += token.length;
    }

    if (depth != 0) {
        warn(where, "brackets unbalanced");
        error = true;
    }
    // An empty text gives 0 and fails. "2 3" gives 2, and "+" gives -1.
    if (operands < 1) {
        warn(where, "missing operands");
        error = true;
    } else if (operands > 1) {
        warn(where, "missing operators");
        error = true;
    }
    // The text stays set, so the same text again returns true with the empty program.
    if (error) {
        usedVariables = 0;
        code.clear();
        constants.clear();
        return false;
    }
    // Remaining operators go out top first, the tightest-binding last pushed.
    while (!operators.empty())
        popInto();
    // Every successful compile prints its program.
    dump();
    return true;
}

// Takes constants in program order, as evaluate does. For "2+depth" it prints "2 DEPTH + ".
// Opcodes outside 3..19 print as "#n", and a number without a constant prints "?".
void LineSthScalarEngineVz::dump() const
{
    std::string line;
    size_t nextConstant = 0;
    char number[64];
    for (signed char op : code) {
        if (op == CODE_NUMBER) {
            if (nextConstant < constants.size())
                std::snprintf(number, sizeof number, "%g", double(constants[nextConstant++]));
            else
                std::snprintf(number, sizeof number, "?");
            line += number;
        } else if (op > CODE_NUMBER && op <= CODE_CLOSE) {
            line += words[int(op)];
        } else {
            std::snprintf(number, sizeof number, "#%d", int(op));
            line += number;
        }
        line += ' ';
    }
    warn(where, "%s\n", line.c_str());
}

float LineSthScalarEngineVz::evaluate(const float variables[6]) const
{
    if (code.empty())
        return 0.0f;
    // Every opcode pushes at most one value: the program's length bounds the stack.
    float local[64];
    // Programs of up to 64 opcodes use the array on the stack; longer ones use the vector sized to
    // code.
    std::vector<float> large;
    float* stack = local;
    if (code.size() > sizeof local / sizeof local[0]) {
        large.resize(code.size());
        stack = large.data();
    }
    size_t top = 0; // values on the stack
    size_t nextConstant = 0;
    for (signed char op : code) {
        switch (op) {
        case CODE_NUMBER:
            if (nextConstant >= constants.size())
                return 0.0f;
            stack[top++] = constants[nextConstant++];
            break;
        case CODE_CURVATURE:
        case CODE_DEPTH:
        case CODE_LIGHT:
        case CODE_RIM:
        case CODE_ISO:
        case CODE_TAPER:
            // Code 3 reads variables[0] and code 8 reads variables[5].
            stack[top++] = variables[op - CODE_CURVATURE];
            break;
        case CODE_NEGATE:
        case CODE_ABS:
            if (top < 1)
                return 0.0f; // too few values: no result
            // Both change only the sign, in place on the top value.
            stack[top - 1] = op == CODE_NEGATE ? -stack[top - 1] : std::fabs(stack[top - 1]);
            break;
        case CODE_ADD:
        case CODE_SUBTRACT:
        case CODE_MULTIPLY:
        case CODE_DIVIDE:
        case CODE_POWER:
        case CODE_MINIMUM:
        case CODE_MAXIMUM:
            if (top < 2)
                return 0.0f;
            // Pops b and replaces a. For example, stack [2, 3] with SUBTRACT becomes [-1].
            --top;
            stack[top - 1] = binary(op, stack[top - 1], stack[top]);
            break;
        default:
            return 0.0f; // not an opcode of a program
        }
    }
    // Any count other than exactly one value left gives 0.
    return top == 1 ? stack[0] : 0.0f;
}
