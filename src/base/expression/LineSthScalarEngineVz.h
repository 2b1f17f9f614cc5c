#pragma once
// A scalar expression over the six per-vertex stroke variables, compiled into a postfix program
// of byte opcodes and float constants and evaluated once per line vertex.
//
// The language: numbers ("2", "2.5", ".5", "5."), the variables CURVATURE, DEPTH, LIGHT, RIM, ISO
// and TAPER (in any case), the two-operand operators + - * / ^ < > (power, minimum, maximum),
// unary minus, ABS and parentheses.  All operators share one popping rule, so the two-operand
// ones are left-associative: 2^3^2 is (2^3)^2.
//
// Evaluation is defined for every program and every value:
// - an operator that meets too few values, an unknown opcode, a missing constant, or a stack that
//   does not end with exactly one value gives 0; nothing is read outside the stack;
// - a NaN operand gives NaN; so do inf - inf, 0 * inf, inf / inf and a negative number to a
//   non-integer power; 0 to a negative power is infinite, and results beyond the float range are
//   infinite with their sign; division by a value within 1e-6 of 0 keeps the dividend.
// No floating-point exception is raised on the way (no invalid, division-by-zero or overflow
// flag), so the engine runs under trapping floating-point modes; callers clamp NaN and infinity.
#include <string>
#include <vector>

class LineSthScalarEngineVz {
public:
    // Bits of usedVariables.
    enum VariableBit { CURVATURE = 1, DEPTH = 2, LIGHT = 4, RIM = 8, ISO = 16, TAPER = 32 };

    // Token and opcode codes: one table serves the lexer, the parser and the program.
    enum Code {
        CODE_INVALID = 0,
        CODE_BLANK = 1,
        CODE_NUMBER = 2,
        CODE_CURVATURE = 3, // the variables, in the order evaluate takes them
        CODE_DEPTH = 4,
        CODE_LIGHT = 5,
        CODE_RIM = 6,
        CODE_ISO = 7,
        CODE_TAPER = 8,
        CODE_ADD = 9,
        CODE_SUBTRACT = 10,
        CODE_MULTIPLY = 11,
        CODE_DIVIDE = 12,
        CODE_NEGATE = 13,
        CODE_POWER = 14,
        CODE_MINIMUM = 15,
        CODE_MAXIMUM = 16,
        CODE_ABS = 17,
        CODE_OPEN = 18,
        CODE_CLOSE = 19
    };

    std::string text;               // the text last given to Parser
    std::vector<signed char> code;  // the program, postfix
    std::vector<float> constants;   // the values of the number opcodes, in program order
    int usedVariables = 0;          // VariableBit mask of the variables the program reads

    // Compiles text.  True on success, when text equals the one compiled last (at once, without
    // messages), and for NULL (the engine is then empty).  False when the text held an error: its
    // messages are printed, the program is empty, and the text is kept, so the same text again
    // returns true at once with the empty program and prints nothing.
    bool Parser(const char* text);

    // Runs the program on the variables CURVATURE, DEPTH, LIGHT, RIM, ISO, TAPER.
    float evaluate(const float variables[6]) const;

    // Prints the program on one line: "LineSthScalarEngineVz::Parser: " and one word per opcode,
    // each followed by a space.
    void dump() const;
};
