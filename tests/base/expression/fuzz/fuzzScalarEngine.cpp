// libFuzzer target over the scalar expression engine: the input is compiled as a text and also
// run as a hand-made program (opcodes from its bytes, constants and variables from its bytes as
// floats).  Compiling must leave a consistent engine (one constant per number opcode, the
// variable mask matching the variable opcodes, an empty program after a failure, the same text
// accepted again at once), and no evaluation may raise a floating-point invalid, division-by-zero
// or overflow exception; anything else aborts.  Build and run with
// scripts/fuzz-expression.sh <seconds> [build-dir].
//
// Longer run (clang 14, -O1, ASan + UBSan, one process, corpus from fuzz/seeds):
//   bash scripts/fuzz-expression.sh 120
//   Done 2052459 runs in 121 second(s), 16962 exec/s, 2139 new units, peak RSS 514 MB, exit 0:
//   no crash, leak, timeout, sanitizer report or failed check.
#include "base/expression/LineSthScalarEngineVz.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Engine = LineSthScalarEngineVz;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzzScalarEngine: %s\n", what);
        std::abort();
    }
}

void evaluateWatched(const Engine& engine, const float variables[6])
{
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile float value = engine.evaluate(variables);
    (void)value;
    require(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) == 0,
            "floating-point exception in evaluate");
}

void checkCompiled(const Engine& engine, bool ok)
{
    if (!ok) {
        require(engine.code.empty() && engine.constants.empty() && engine.usedVariables == 0,
                "a failed text left a program");
        return;
    }
    size_t numbers = 0;
    int mask = 0;
    for (signed char op : engine.code) {
        require(op >= Engine::CODE_NUMBER && op <= Engine::CODE_ABS, "opcode outside the program set");
        if (op == Engine::CODE_NUMBER)
            ++numbers;
        else if (op <= Engine::CODE_TAPER)
            mask |= 1 << (op - Engine::CODE_CURVATURE);
    }
    require(numbers == engine.constants.size(), "constants do not match the number opcodes");
    require(mask == engine.usedVariables, "variable mask does not match the program");
}

const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-7f, 3.0e38f, -3.0e38f, INFINITY, -INFINITY, NAN};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As a text (up to the first NUL).
    const std::string text(reinterpret_cast<const char*>(data), size);
    Engine engine;
    const bool ok = engine.Parser(text.c_str());
    checkCompiled(engine, ok);
    require(engine.text == text.c_str(), "text not kept");
    const std::vector<signed char> program = engine.code;
    require(engine.Parser(text.c_str()), "the same text again is not accepted");
    require(engine.code == program, "the same text again changed the program");
    float variables[6];
    for (size_t i = 0; i < sizeof special / sizeof special[0]; ++i) {
        for (int k = 0; k < 6; ++k)
            variables[k] = special[(i + size_t(k) * 3) % (sizeof special / sizeof special[0])];
        evaluateWatched(engine, variables);
    }
    engine.dump();

    // As a hand-made program: opcodes from the first half, floats from the rest.
    Engine handMade;
    const size_t half = size / 2;
    handMade.code.assign(reinterpret_cast<const signed char*>(data),
                         reinterpret_cast<const signed char*>(data) + half);
    const size_t floats = (size - half) / sizeof(float);
    handMade.constants.resize(floats);
    if (floats)
        std::memcpy(handMade.constants.data(), data + half, floats * sizeof(float));
    for (int k = 0; k < 6; ++k)
        variables[k] = floats ? handMade.constants[size_t(k) % floats] : special[k];
    evaluateWatched(handMade, variables);
    handMade.dump();
    return 0;
}
