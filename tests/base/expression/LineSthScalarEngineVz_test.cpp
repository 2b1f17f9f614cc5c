// The scalar expression engine: what texts compile to, what they evaluate to, the messages of bad
// texts, and evaluation that stays defined for every program and value.
#include "CaptureStdout.h"

#include "base/expression/LineSthScalarEngineVz.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Engine = LineSthScalarEngineVz;

const std::string prefix = "LineSthScalarEngineVz::Parser: ";
const float noVariables[6] = {0, 0, 0, 0, 0, 0};
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Compiles text in a new engine; returns what was printed.
std::string compile(Engine& engine, const char* text, bool* ok = nullptr)
{
    CaptureStdout capture;
    const bool result = engine.Parser(text);
    if (ok)
        *ok = result;
    return capture.stop();
}

std::string lines(const std::vector<std::string>& messages)
{
    std::string all;
    for (const std::string& m : messages)
        all += prefix + m + "\n";
    return all;
}

// Evaluates with the floating-point flags watched: no invalid, division-by-zero or overflow.
float watched(const Engine& engine, const float variables[6])
{
    std::feclearexcept(FE_ALL_EXCEPT);
    const float value = engine.evaluate(variables);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0)
        << "floating-point exception raised by " << engine.text;
    return value;
}

} // namespace

TEST(LineSthScalarEngineVz, TextsCompileAndEvaluate)
{
    const struct {
        const char* text;
        const char* dump;
        float value;
    } cases[] = {
        {"-2^2", "2 2 ^ NEG ", -4},
        {"2*-3", "2 3 NEG * ", -6},
        {"2^3^2", "2 3 ^ 2 ^ ", 64},        // left-associative
        {"1+2<3", "1 2 3 < + ", 3},         // < binds tighter than +
        {"2<3*4", "2 3 < 4 * ", 8},         // ... and than *
        {"3<5", "3 5 < ", 3},
        {"3>5", "3 5 > ", 5},
        {"1/0", "1 0 / ", 1},               // division by zero keeps the dividend
        {"1/0.000001", "1 1e-06 / ", 1},    // within 1e-6 of zero
        {"1/0.00001", "1 1e-05 / ", 1e5f},
        {"2 3 +", "2 3 + ", 5},
        {".5", "0.5 ", 0.5f},
        {"5.", "5 ", 5},
        {"8-2-1", "8 2 - 1 - ", 5},
        {"12/3/2", "12 3 / 2 / ", 2},
        {"ABS(2-5)*2", "2 5 - ABS 2 * ", 6},
        {"abs2", "2 ABS ", 2},              // the text goes on right after a keyword
        {"(1+2)*(3+4)", "1 2 + 3 4 + * ", 21},
        {"\t1 +\t2 ", "1 2 + ", 3},
        {"0.1234567890123456789", "0.123457 ", 0.12345679f}, // more digits than an int's powers
    };
    for (const auto& c : cases) {
        Engine engine;
        bool ok = false;
        EXPECT_EQ(compile(engine, c.text, &ok), prefix + c.dump + "\n") << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(engine.text, c.text);
        EXPECT_EQ(engine.usedVariables, 0) << c.text;
        EXPECT_FLOAT_EQ(watched(engine, noVariables), c.value) << c.text;
    }
}

TEST(LineSthScalarEngineVz, VariablesInAnyCaseSetTheirBits)
{
    const float v[6] = {0.5f, 2, 3, 4, 5, 0.25f}; // CURVATURE DEPTH LIGHT RIM ISO TAPER
    const struct {
        const char* text;
        const char* dump;
        int mask;
        float value;
    } cases[] = {
        {"curvature", "CURVATURE ", Engine::CURVATURE, 0.5f},
        {"Curvature*2", "CURVATURE 2 * ", Engine::CURVATURE, 1},
        {"2*CURVATURE", "2 CURVATURE * ", Engine::CURVATURE, 1},
        {"depth+LiGhT", "DEPTH LIGHT + ", Engine::DEPTH | Engine::LIGHT, 5},
        {"rim<iso>taper", "RIM ISO < TAPER > ", Engine::RIM | Engine::ISO | Engine::TAPER, 4},
        // The application's default stroke expression.
        {"( light - rim )*iso*(taper*.5 + .5 )", "LIGHT RIM - ISO * TAPER 0.5 * 0.5 + * ", 60,
         (3 - 4) * 5 * (0.25f * 0.5f + 0.5f)},
    };
    for (const auto& c : cases) {
        Engine engine;
        EXPECT_EQ(compile(engine, c.text), prefix + c.dump + "\n") << c.text;
        EXPECT_EQ(engine.usedVariables, c.mask) << c.text;
        EXPECT_FLOAT_EQ(watched(engine, v), c.value) << c.text;
    }
}

TEST(LineSthScalarEngineVz, BadTextsPrintTheirMessagesOnce)
{
    const struct {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"CURV", {"code 0!=operator", "missing operands"}},
        {"1e5", {"code 0!=operator"}},
        {"DEPTHS", {"code 0!=operator"}},
        {"2 $", {"code 0!=operator"}},
        {".", {"bad float format"}},
        {".5.", {"bad float format"}},
        {"..", {"bad float format", "missing operators"}},
        {"2)", {"missing '('", "brackets unbalanced"}},
        {")", {"missing '('", "brackets unbalanced", "missing operands"}},
        {"(2", {"brackets unbalanced"}},
        {"2 3", {"missing operators"}},
        {"RIM2", {"missing operators"}},
        {"2+", {"missing operands"}},
        {"()", {"missing operands"}},
    };
    for (const auto& c : cases) {
        Engine engine;
        compile(engine, "CURVATURE+1"); // a program the failure must clear
        bool ok = true;
        EXPECT_EQ(compile(engine, c.text, &ok), lines(c.messages)) << c.text;
        EXPECT_FALSE(ok) << c.text;
        EXPECT_TRUE(engine.code.empty()) << c.text;
        EXPECT_TRUE(engine.constants.empty()) << c.text;
        EXPECT_EQ(engine.usedVariables, 0) << c.text;
        EXPECT_EQ(engine.text, c.text);
        EXPECT_EQ(engine.evaluate(noVariables), 0.0f);
        // The failed text is remembered: again, it is accepted at once and prints nothing.
        EXPECT_EQ(compile(engine, c.text, &ok), "") << c.text;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(engine.code.empty());
    }
}

TEST(LineSthScalarEngineVz, SameEmptyAndNullTexts)
{
    Engine engine;
    bool ok = false;
    EXPECT_EQ(compile(engine, "", &ok), ""); // equal to the new engine's empty text
    EXPECT_TRUE(ok);
    EXPECT_EQ(compile(engine, "1+CURVATURE"), prefix + "1 CURVATURE + \n");
    EXPECT_EQ(compile(engine, "1+CURVATURE", &ok), ""); // compiled already
    EXPECT_TRUE(ok);
    EXPECT_EQ(engine.code.size(), 3u);
    EXPECT_EQ(compile(engine, "", &ok), lines({"missing operands"}));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(engine.code.empty());
    compile(engine, "2");
    EXPECT_EQ(compile(engine, nullptr, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(engine.text.empty());
    EXPECT_TRUE(engine.code.empty());
    EXPECT_EQ(engine.usedVariables, 0);
    EXPECT_EQ(engine.evaluate(noVariables), 0.0f);
}

TEST(LineSthScalarEngineVz, EvaluationIsDefinedForEveryProgramAndValue)
{
    // Operators that meet too few values: the popping rule compiles these, and they give 0.
    const struct {
        const char* text;
        const char* dump;
    } starved[] = {{"2^-3", "2 ^ 3 NEG "}, {"--2", "NEG 2 NEG "}, {"ABS -2", "ABS 2 NEG "}};
    for (const auto& c : starved) {
        Engine engine;
        EXPECT_EQ(compile(engine, c.text), prefix + c.dump + "\n");
        EXPECT_EQ(watched(engine, noVariables), 0.0f) << c.text;
    }

    // NaN and infinity, by the rules the callers clamp.
    const float v[6] = {infinity, -infinity, notANumber, 0, FLT_MAX, -2};
    const struct {
        const char* text;
        float value; // NaN: expect NaN
    } results[] = {
        {"(0-8)^0.5", notANumber},  {"0^(0-1)", infinity},        {"(0-0)^(0-3)", infinity},
        {"10^100", infinity},     {"(0-10)^101", -infinity},    {"0.5^1000", 0},
        {"taper^3", -8},     {"taper^0.5", notANumber},      {"curvature^0", 1},
        {"curvature-curvature", notANumber}, {"curvature+depth", notANumber}, {"curvature*rim", notANumber},
        {"curvature/depth", notANumber}, {"curvature/iso", infinity}, {"iso/curvature", 0},
        {"iso*iso", infinity},    {"-iso-iso", -infinity},      {"light+1", notANumber},
        {"light<1", notANumber},    {"1>light", notANumber},        {"rim/rim", 0},
        {"curvature<1", 1},  {"depth>1", 1},          {"0.5^curvature", 0},
        {"2^curvature", infinity}, {"(0-1)^curvature", 1}, {"depth^(0-1)", 0},
        {"depth^3", -infinity},   {"ABS depth", infinity},      {"rim^curvature", 0},
    };
    for (const auto& c : results) {
        Engine engine;
        compile(engine, c.text);
        ASSERT_FALSE(engine.code.empty()) << c.text;
        const float value = watched(engine, v);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.text << " gave " << value;
        else
            EXPECT_EQ(value, c.value) << c.text;
    }

    // A signalling NaN among the variables is passed on quietly.
    float signalling;
    const std::uint32_t bits = 0x7fa00000u;
    std::memcpy(&signalling, &bits, sizeof signalling);
    const float withSignalling[6] = {signalling, 1, 1, 1, 1, 1};
    for (const char* text : {"curvature+1", "curvature<1", "-curvature^2", "ABS curvature/2"}) {
        Engine engine;
        compile(engine, text);
        EXPECT_TRUE(std::isnan(watched(engine, withSignalling))) << text;
    }

    // Literals beyond the float range, and more digits than any power of ten needs.
    Engine engine;
    compile(engine, (std::string(400, '9') + "+1").c_str());
    EXPECT_EQ(watched(engine, noVariables), infinity);
    compile(engine, ("0." + std::string(500, '0') + "1").c_str());
    EXPECT_EQ(watched(engine, noVariables), 0.0f);
    compile(engine, ("1." + std::string(500, '3')).c_str());
    EXPECT_FLOAT_EQ(watched(engine, noVariables), 4.0f / 3.0f);

    // Programs made by hand: never read outside the stack or the constants.
    using Code = std::vector<signed char>;
    const struct {
        Code code;
        std::vector<float> constants;
        float value;
    } programs[] = {
        {{Engine::CODE_ADD}, {}, 0},
        {{Engine::CODE_NUMBER}, {}, 0},
        {{Engine::CODE_NUMBER, Engine::CODE_NEGATE}, {3}, -3},
        {{Engine::CODE_NUMBER, Engine::CODE_NUMBER}, {1, 2}, 0},
        {{Engine::CODE_NUMBER, Engine::CODE_OPEN}, {1}, 0},
        {{Engine::CODE_NUMBER, 99}, {1}, 0},
        {{Engine::CODE_NUMBER, -5}, {1}, 0},
    };
    for (const auto& p : programs) {
        Engine handMade;
        handMade.code = p.code;
        handMade.constants = p.constants;
        EXPECT_EQ(watched(handMade, noVariables), p.value);
    }
    // A deep stack: 300 values summed from the top.
    Engine deep;
    deep.code.assign(300, Engine::CODE_NUMBER);
    deep.code.insert(deep.code.end(), 299, Engine::CODE_ADD);
    deep.constants.assign(300, 0.5f);
    EXPECT_EQ(watched(deep, noVariables), 150.0f);
    deep.code.push_back(Engine::CODE_ADD); // one too many
    EXPECT_EQ(watched(deep, noVariables), 0.0f);
}
