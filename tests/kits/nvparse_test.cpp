// The nvparse kit: which texts it accepts and rejects (error count, the first message's line),
// the error list's life, and the commands valid programs issue through a recording dispatch
// table, checked against tables written from the NV extension specifications
// (GL_NV_register_combiners, GL_NV_texture_shader, GL_NV_vertex_program).  With the default
// table on this machine, which lists none of those extensions, nothing is issued and the
// one-time notice appears once per language.
#include "NvparseRecorder.h"
#include "OffscreenGL.h"

#include "kits/nvparse.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One general stage whose rgb takes the dot product of expanded tex0 and col0, scaled by two, and
// whose alpha multiplies the two alphas; then the final combiner. RegisterCombinerCommands lists
// the exact commands it yields, starting with const0.
const char* const validRc = "!!RC1.0\n"
                            "// one general stage and the final combiner\n"
                            "const0 = (0.5, 0.25, 1.0, 1.0);\n"
                            "{\n"
                            "  rgb {\n"
                            "    spare0 = expand(tex0) . expand(col0);\n"
                            "    scale_by_two();\n"
                            "  }\n"
                            "  alpha {\n"
                            "    spare0 = tex0.a * col0.a;\n"
                            "  }\n"
                            "}\n"
                            "out.rgb = spare0 * const0;\n"
                            "out.a = spare0.a;\n";

// Unit 0 samples a 2D texture and unit 1 does a dependent lookup from unit 0's result; units 2 and
// 3 get no operation.
const char* const validTs = "!!TS1.0\n"
                            "texture_2d();\n"
                            "dependent_ar(tex0);\n";

// The text loaded by VertexProgramCommands runs from the header through END, without the final
// line end.
const char* const validVp = "!!VP1.0\n"
                            "# clip-space position and the vertex colour\n"
                            "DP4 o[HPOS].x, c[0], v[OPOS];\n"
                            "DP4 o[HPOS].y, c[1], v[OPOS];\n"
                            "DP4 o[HPOS].z, c[2], v[OPOS];\n"
                            "DP4 o[HPOS].w, c[3], v[OPOS];\n"
                            "MOV o[COL0], v[COL0];\n"
                            "END\n";

// nvparse_get_errors hands back an array ended by a null pointer; the messages are copied into
// strings, so the vector is unaffected by later nvparse calls.
std::vector<std::string> errors()
{
    std::vector<std::string> result;
    for (char* const* e = nvparse_get_errors(); *e; ++e)
        result.push_back(*e);
    return result;
}

// The line number a message starts with ("line 3: ..."), or -1.
int lineOf(const std::string& message)
{
    int line = -1;
    return std::sscanf(message.c_str(), "line %d:", &line) == 1 ? line : -1;
}

std::string repeated(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// RC1.0 with `stages` one-line general stages (lines 2 onwards) and a final combiner.
std::string rcWithStages(int stages)
{
    return "!!RC1.0\n" + repeated("{ rgb { spare0 = tex0 * col0; } }\n", stages) +
           "out.rgb = spare0;\n";
}

// VP1.0 with `instructions` instructions, one per line from line 2, then END.
std::string vpWithInstructions(int instructions)
{
    return "!!VP1.0\n" + repeated("DP4 o[HPOS].x, c[0], v[OPOS];\n", 4) +
           repeated("MOV o[COL0], v[COL0];\n", instructions - 4) + "END\n";
}

} // namespace

TEST(Nvparse, AcceptsAndRejectsTexts)
{
    // Kept in locals because the table below holds only their c_str pointers, which must outlive
    // the loop.
    const std::string nineStages = rcWithStages(9);
    const std::string eightStages = rcWithStages(8);
    const std::string instructions128 = vpWithInstructions(128);
    const std::string instructions129 = vpWithInstructions(129);
    const struct {
        const char* what;
        const char* text;
        int errors;
        int line;         // of the first message
        const char* says; // part of the first message
    } cases[] = {
        {"valid RC1.0", validRc, 0, 0, ""},
        {"valid TS1.0", validTs, 0, 0, ""},
        {"valid VP1.0", validVp, 0, 0, ""},
        {"valid VSP1.0", "!!VSP1.0\nMUL c[4], c[0], v[0];\nEND", 0, 0, ""},
        {"valid VCP1.0", "!!VCP1.0\nc[0] = (1, 0, 0, 1);\nEND\n", 0, 0, ""},
        {"8 general stages", eightStages.c_str(), 0, 0, ""},
        {"128 instructions", instructions128.c_str(), 0, 0, ""},
        {"empty text", "", 1, 1, "empty"},
        {"null text", nullptr, 1, 1, "no program text"},
        {"another header", "!!XX1.0\nEND\n", 1, 1, "\"!!XX1.0\""},
        {"header run into the text", "!!VP1.0MOV o[HPOS], v[0];\nEND", 1, 1, "header"},
        {"9 general stages", nineStages.c_str(), 1, 10,
         "general stage \"{\" makes more than 8 general combiner stages"},
        {"unknown register on line 3",
         "!!RC1.0\n{\n  rgb { spare0 = tex9 * col0; }\n}\nout.rgb = spare0;\n", 1, 3, "\"tex9\""},
        {"missing semicolon on line 2",
         "!!RC1.0\nconst0 = (0.5, 0.5, 0.5, 0.5)\n{ rgb { spare0 = tex0 * const0; } }\n"
         "out.rgb = spare0;\n",
         1, 2, "expected \";\""},
        {"RC1.0 without final combiner", "!!RC1.0\n{ rgb { spare0 = tex0; } }\n", 1, 2,
         "out.rgb"},
        {"RC1.0 dot product in the alpha portion",
         "!!RC1.0\n{ alpha {\nspare0 = tex0 . col0; } }\nout.rgb = spare0;", 1, 3,
         "alpha portion"},
        {"RC1.0 sum beside a dot product",
         "!!RC1.0\n{ rgb { spare0 = tex0 . col0;\nspare1 = sum(); } }\nout.rgb = spare0;", 1, 3,
         "dot product"},
        {"RC1.0 one output twice",
         "!!RC1.0\n{ rgb { spare0 = tex0;\nspare0 = col0; } }\nout.rgb = spare0;", 1, 3,
         "twice"},
        {"RC1.0 fog alpha in a general stage",
         "!!RC1.0\n{ alpha { spare0 = fog.a; } }\nout.rgb = spare0;", 1, 2, "\"fog\""},
        {"RC1.0 expand in the final combiner", "!!RC1.0\nout.rgb = expand(spare0);", 1, 2,
         "\"expand\""},
        {"RC1.0 open comment", "!!RC1.0\n/* never closed\nout.rgb = spare0;", 1, 2, "comment"},
        {"TS1.0 five operations",
         "!!TS1.0\ntexture_2d();\nnop();\nnop();\nnop();\ntexture_2d();", 1, 6,
         "operation \"texture_2d\" makes more than 4 texture shader operations"},
        {"TS1.0 2of2 without 1of2", "!!TS1.0\ntexture_2d();\ndot_product_2d_2of2(tex0);", 1, 3,
         "dot_product_2d_1of2"},
        {"TS1.0 1of2 at the end", "!!TS1.0\ntexture_2d();\ndot_product_2d_1of2(tex0);", 1, 3,
         "dot_product_2d_2of2"},
        {"TS1.0 later unit read", "!!TS1.0\ndependent_ar(tex1);", 1, 2, "earlier"},
        {"TS1.0 unknown operation", "!!TS1.0\ntexture_4d();", 1, 2, "\"texture_4d\""},
        {"VP1.0 without END", "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], v[COL0];\n", 1, 3,
         "\"END\""},
        {"VP1.0 unknown opcode on line 4",
         "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], v[COL0];\nFOO R0, v[OPOS];\nEND", 1, 4,
         "\"FOO\""},
        {"VP1.0 with 129 instructions", instructions129.c_str(), 1, 130,
         "instruction \"MOV\" makes more than 128 instructions"},
        {"VP1.0 two constants in one instruction",
         "!!VP1.0\nADD o[HPOS], c[0], c[1];\nEND", 1, 2,
         "a second constant register \"c[1]\" in one instruction"},
        {"VP1.0 two relative constants in one instruction",
         "!!VP1.0\nARL A0.x, v[0].x;\nADD o[HPOS], c[A0.x + 1],\n c[A0.x-2];\nEND", 1, 4,
         "a second constant register \"c[A0.x-2]\" in one instruction"},
        {"VP1.0 two attributes in one instruction",
         "!!VP1.0\nMAD o[HPOS], v[OPOS], c[0], v[NRML];\nEND", 1, 2,
         "a second attribute register \"v[NRML]\" in one instruction"},
        {"VP1.0 one attribute and one constant, each read twice",
         "!!VP1.0\nARL A0.x, v[0].x;\nMAD o[HPOS], v[OPOS], c[A0.x], v[0];\n"
         "MAD o[COL0], c[A0.x + 0], v[1], c[A0.x];\nEND",
         0, 0, ""},
        {"VP1.0 address offsets -64 and 63",
         "!!VP1.0\nARL A0.x, v[0].x;\nADD o[HPOS], c[A0.x - 64], v[0];\n"
         "ADD o[COL0], c[A0.x + 63], v[0];\nEND",
         0, 0, ""},
        {"VP1.0 address offset -65", "!!VP1.0\nMOV o[HPOS], c[A0.x - 65];\nEND", 1, 2,
         "address offset \"-65\" out of range -64..63"},
        {"VP1.0 address offset 64", "!!VP1.0\nMOV o[HPOS], c[A0.x+64];\nEND", 1, 2,
         "address offset \"+64\" out of range -64..63"},
        {"VP1.0 address offset beyond an int",
         "!!VP1.0\nMOV o[HPOS],\n c[A0.x - 2147483649];\nEND", 1, 3,
         "address offset \"-2147483649\" out of range -64..63"},
        {"VP1.0 address offset missing", "!!VP1.0\nMOV o[HPOS], c[A0.x + ];\nEND", 1, 2,
         "expected address offset, found \"]\""},
        {"VP1.0 scalar with a vector operand", "!!VP1.0\nRCP o[HPOS], v[OPOS];\nEND", 1, 2,
         "scalar"},
        {"VP1.0 without o[HPOS]", "!!VP1.0\nMOV o[COL0], v[COL0];\nEND", 1, 3, "o[HPOS]"},
        {"VSP1.0 writing an output", "!!VSP1.0\nMOV o[HPOS], v[0];\nEND", 1, 2, "\"o\""},
        {"VSP1.0 reading v[1]", "!!VSP1.0\nMOV c[0], v[0];\nMOV c[1], v[1];\nEND", 1, 3,
         "a vertex state program reads v[0] only, found \"v[1]\""},
        {"VSP1.0 reading v[NRML]", "!!VSP1.0\nMUL c[0], v[OPOS], v[NRML];\nEND", 1, 2,
         "a vertex state program reads v[0] only, found \"v[NRML]\""},
        {"control character", "!!RC1.0\nout.rgb = spare0;\n\x01", 1, 3,
         "unexpected character \"\\x01\""},
        {"byte of a multi-byte character", "!!TS1.0\ntexture_2d(); \xc3\xa9", 1, 2,
         "unexpected character \"\\xc3\""},
        {"control character in the header", "!!RC\x7f\x02.0\n", 1, 1,
         "unknown program header \"!!RC\\x7f\\x02.0\""},
        {"vs.1.1", "vs.1.1\nmov oPos, v0\n", 1, 1, "not supported"},
        {"ps.1.0", "ps.1.0\ntex t0\n", 1, 1, "not supported"},
    };
    // The recorder stays in place for the whole loop; this test looks only at the messages, not at
    // what valid texts issue.
    NvparseRecorder recorder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With 0 as the second argument no caller id is passed; VertexProgramCommands shows the
        // kit then asks for a new id itself.
        nvparse(c.text, 0);
        const std::vector<std::string> messages = errors();
        // A wrong count stops this case and prints the first message, if any, for context.
        ASSERT_EQ(int(messages.size()), c.errors) << (messages.empty() ? "" : messages[0]);
        if (c.errors == 0)
            continue;
        EXPECT_EQ(lineOf(messages[0]), c.line) << messages[0];
        EXPECT_THAT(messages[0], ::testing::HasSubstr(c.says));
        // Each byte of the first message must be printable ASCII, so a control byte or a byte of
        // 0x80 or above in the input has to come out escaped, e.g. byte 1 as the four characters
        // \x01. A raw high byte fails whether char is signed (negative, below 0x20) or unsigned
        // (above 0x7e).
        for (const char byte : messages[0])
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f)
                << "byte " << int(static_cast<unsigned char>(byte)) << " printed raw";
    }
}

TEST(Nvparse, ErrorListBelongsToTheLastCall)
{
    NvparseRecorder recorder;
    // A single bad opcode gives exactly one message.
    nvparse("!!VP1.0\nFOO R0, v[0];\nEND", 0);
    ASSERT_EQ(errors().size(), 1u);
    nvparse(validRc, 0);
    EXPECT_TRUE(errors().empty()) << "a good text after a bad one";
    // After a success the array's first entry is already its terminating null.
    EXPECT_EQ(nvparse_get_errors()[0], nullptr);

    nvparse("!!XX1.0", 0);
    nvparse("", 0);
    // Two failing calls in a row: the "!!XX1.0" message is gone and only the empty-text one
    // remains.
    ASSERT_EQ(errors().size(), 1u) << "only the last call's messages";
    EXPECT_THAT(errors()[0], ::testing::HasSubstr("empty"));

    // Printed: each message and a line end; nothing after a success.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // At this point the list holds the one empty-text message, so this call writes its only line.
    nvparse_print_errors(file);
    nvparse(validTs, 0);
    // After the valid TS1.0 text the list is empty and nothing more is written; the call with a
    // null file must simply return.
    nvparse_print_errors(file);
    nvparse_print_errors(nullptr);
    std::rewind(file);
    // The read count, not the zeroed buffer, bounds the string, and one byte is held back from the
    // read.
    char buffer[256] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, read), "line 1: empty program text\n");
}

TEST(Nvparse, DispatchTableIsReplacedAndRestored)
{
    // set_dispatch returns the table it replaces; a copy gives a table with the same entries at a
    // different address, so the pointers tell them apart.
    const NvparseDispatch* defaults = nvparse_get_dispatch();
    NvparseDispatch copy = *defaults;
    EXPECT_EQ(nvparse_set_dispatch(&copy), defaults);
    EXPECT_EQ(nvparse_get_dispatch(), &copy);
    // Passing null hands back the copy and puts the defaults in force again.
    EXPECT_EQ(nvparse_set_dispatch(nullptr), &copy);
    EXPECT_EQ(nvparse_get_dispatch(), defaults) << "null restores the default";
}

TEST(Nvparse, RegisterCombinerCommands)
{
    // Each general portion issues four inputs, A to D, and then one output; unused variables are
    // GL_ZERO with unsigned identity. const0 comes first, then the stage count, and the final
    // combiner sets the clamp before its inputs A to G.
    const std::vector<NvCall> expected = {
        {"glCombinerParameterfvNV", {GL_CONSTANT_COLOR0_NV, 0.5, 0.25, 1.0, 1.0}, ""},
        {"glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 1}, ""},
        // rgb: spare0 = expand(tex0) . expand(col0), scaled by two
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB},
         ""},
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_EXPAND_NORMAL_NV,
          GL_RGB},
         ""},
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glCombinerOutputNV",
         {GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_TWO_NV,
          GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE},
         ""},
        // alpha: spare0 = tex0.a * col0.a
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_SIGNED_IDENTITY_NV,
          GL_ALPHA},
         ""},
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_SIGNED_IDENTITY_NV,
          GL_ALPHA},
         ""},
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
         ""},
        {"glCombinerInputNV",
         {GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
         ""},
        {"glCombinerOutputNV",
         {GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
          GL_FALSE, GL_FALSE, GL_FALSE},
         ""},
        // final: out.rgb = spare0 * const0 (A B, C and D zero), out.a = spare0.a
        {"glCombinerParameteriNV", {GL_COLOR_SUM_CLAMP_NV, GL_FALSE}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
         ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_F_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}, ""},
    };
    NvparseRecorder recorder;
    nvparse(validRc, 0);
    // The streamed message is evaluated only when the assertion fails, so errors()[0] is read only
    // when the list is not empty.
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Vector equality: the order of the calls matters as well as their arguments.
    EXPECT_EQ(recorder.calls(), expected);
}

TEST(Nvparse, RegisterCombinerSumsMuxesAndTheFullFinalCombiner)
{
    // Two stages: a sum of two products in rgb and a mux in alpha; then a stage with only an
    // alpha portion, so its rgb portion discards everything; lerp, E x F and the clamp.
    const char* text = "!!RC1.0\n"
                       "{ rgb { discard = -tex0 * unsigned_invert(col0);\n"
                       "        discard = half_bias(tex1.a) * -half_bias(col1);\n"
                       "        spare1.rgb = sum();\n"
                       "        bias_by_negative_one_half_scale_by_two(); }\n"
                       "  alpha { discard = tex0.b; discard = unsigned(col0); spare1.a = mux(); } }\n"
                       "{ alpha { spare0.a = -expand(spare1.a) * const1.b; scale_by_four(); } }\n"
                       "final_product = tex1 * fog.a;\n"
                       "clamp_color_sum();\n"
                       "out.rgb = lerp(fog.a, color_sum, unsigned_invert(spare1)) + final_product;\n"
                       "out.a = tex0;\n";
    // Short names for the two general stages.
    const GLenum s0 = GL_COMBINER0_NV, s1 = GL_COMBINER1_NV;
    // "discard = tex0.b" becomes tex0's blue times (zero inverted), i.e. times one;
    // "unsigned(col0)" in alpha reads col0's alpha. mux() sets the last output flag, sum() sends
    // the C x D sum to spare1, and a stage with no rgb portion issues only an output that discards
    // all three. In the final combiner lerp fills A to C, "+ final_product" puts E x F into D, and
    // color_sum is spare0 plus the secondary colour.
    const std::vector<NvCall> expected = {
        {"glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 2}, ""},
        {"glCombinerInputNV",
         {s0, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_SIGNED_NEGATE_NV, GL_RGB}, ""},
        {"glCombinerInputNV",
         {s0, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_INVERT_NV, GL_RGB}, ""},
        {"glCombinerInputNV",
         {s0, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE1_ARB, GL_HALF_BIAS_NORMAL_NV, GL_ALPHA}, ""},
        {"glCombinerInputNV",
         {s0, GL_RGB, GL_VARIABLE_D_NV, GL_SECONDARY_COLOR_NV, GL_HALF_BIAS_NEGATE_NV, GL_RGB},
         ""},
        {"glCombinerOutputNV",
         {s0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_SCALE_BY_TWO_NV,
          GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE, GL_FALSE},
         ""},
        // "discard = tex0.b": tex0's blue times one
        {"glCombinerInputNV",
         {s0, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_SIGNED_IDENTITY_NV, GL_BLUE}, ""},
        {"glCombinerInputNV",
         {s0, GL_ALPHA, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA}, ""},
        {"glCombinerInputNV",
         {s0, GL_ALPHA, GL_VARIABLE_C_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
         ""},
        {"glCombinerInputNV",
         {s0, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA}, ""},
        {"glCombinerOutputNV",
         {s0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE, GL_NONE, GL_FALSE,
          GL_FALSE, GL_TRUE},
         ""},
        // stage 1: no rgb portion
        {"glCombinerOutputNV",
         {s1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
          GL_FALSE, GL_FALSE},
         ""},
        {"glCombinerInputNV",
         {s1, GL_ALPHA, GL_VARIABLE_A_NV, GL_SPARE1_NV, GL_EXPAND_NEGATE_NV, GL_ALPHA}, ""},
        {"glCombinerInputNV",
         {s1, GL_ALPHA, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR1_NV, GL_SIGNED_IDENTITY_NV, GL_BLUE},
         ""},
        {"glCombinerInputNV",
         {s1, GL_ALPHA, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}, ""},
        {"glCombinerInputNV",
         {s1, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}, ""},
        {"glCombinerOutputNV",
         {s1, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_FOUR_NV, GL_NONE,
          GL_FALSE, GL_FALSE, GL_FALSE},
         ""},
        {"glCombinerParameteriNV", {GL_COLOR_SUM_CLAMP_NV, GL_TRUE}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_A_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
         ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_B_NV, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
         ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_INVERT_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_E_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB}, ""},
        {"glFinalCombinerInputNV", {GL_VARIABLE_F_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
         ""},
        {"glFinalCombinerInputNV",
         {GL_VARIABLE_G_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA}, ""},
    };
    NvparseRecorder recorder;
    nvparse(text, 0);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Same order-sensitive comparison as the simpler combiner test.
    EXPECT_EQ(recorder.calls(), expected);
}

TEST(Nvparse, TextureShaderCommands)
{
    // Every texture shader command here goes to this target.
    const GLenum ts = GL_TEXTURE_SHADER_NV;
    // All four units are set, with GL_NONE past the program's last operation, and unit 0 is
    // selected again at the end.
    const std::vector<NvCall> twoUnits = {
        {"glActiveTextureARB", {GL_TEXTURE0_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D}, ""},
        {"glActiveTextureARB", {GL_TEXTURE1_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DEPENDENT_AR_TEXTURE_2D_NV}, ""},
        {"glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}, ""},
        {"glActiveTextureARB", {GL_TEXTURE2_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_NONE}, ""},
        {"glActiveTextureARB", {GL_TEXTURE3_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_NONE}, ""},
        {"glActiveTextureARB", {GL_TEXTURE0_ARB}, ""},
    };
    // As the first operation, offset_2d_scale can only read tex0, its own unit, so the text is
    // rejected.
    const char* ownUnit = "!!TS1.0\n"
                            "offset_2d_scale(tex0, 0.5, 0, 0, 0.5, 2, -1); // reads unit 0: fails\n";
    // 1of2 on unit 1 and 2of2 on unit 2 both read unit 0; expand(tex0) selects the expand mapping,
    // and the plain tex0 of 2of2 gives unsigned identity. The cull tests LESS_THAN_ZERO and
    // GEQUAL_TO_ZERO become GL_LESS and GL_GEQUAL.
    const char* dotProducts = "!!TS1.0\n"
                              "texture_2d();\n"
                              "dot_product_2d_1of2(expand(tex0));\n"
                              "dot_product_2d_2of2(tex0);\n"
                              "cull_fragment(LESS_THAN_ZERO, GEQUAL_TO_ZERO, GEQUAL_TO_ZERO,\n"
                              "              LESS_THAN_ZERO);\n";
    const std::vector<NvCall> dotCalls = {
        {"glActiveTextureARB", {GL_TEXTURE0_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D}, ""},
        {"glActiveTextureARB", {GL_TEXTURE1_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV}, ""},
        {"glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}, ""},
        {"glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV}, ""},
        {"glActiveTextureARB", {GL_TEXTURE2_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_TEXTURE_2D_NV}, ""},
        {"glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}, ""},
        {"glTexEnvi", {ts, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_UNSIGNED_IDENTITY_NV}, ""},
        {"glActiveTextureARB", {GL_TEXTURE3_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_CULL_FRAGMENT_NV}, ""},
        {"glTexEnviv", {ts, GL_CULL_MODES_NV, GL_LESS, GL_GEQUAL, GL_GEQUAL, GL_LESS}, ""},
        {"glActiveTextureARB", {GL_TEXTURE0_ARB}, ""},
    };
    // offset_2d_scale takes the previous unit, four matrix entries, a scale and a bias; offset_2d
    // takes only the unit and the matrix.
    const char* offsets = "!!TS1.0\n"
                          "texture_2d();\n"
                          "offset_2d_scale(tex0, 0.5, 0, 0, 0.5, 2, -1);\n"
                          "offset_2d(tex1, 1, 0.25, -0.25, 1);\n";
    const std::vector<NvCall> offsetCalls = {
        {"glActiveTextureARB", {GL_TEXTURE0_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D}, ""},
        {"glActiveTextureARB", {GL_TEXTURE1_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_OFFSET_TEXTURE_2D_SCALE_NV}, ""},
        {"glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB}, ""},
        {"glTexEnvfv", {ts, GL_OFFSET_TEXTURE_MATRIX_NV, 0.5, 0, 0, 0.5}, ""},
        {"glTexEnvf", {ts, GL_OFFSET_TEXTURE_SCALE_NV, 2}, ""},
        {"glTexEnvf", {ts, GL_OFFSET_TEXTURE_BIAS_NV, -1}, ""},
        {"glActiveTextureARB", {GL_TEXTURE2_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_OFFSET_TEXTURE_2D_NV}, ""},
        {"glTexEnvi", {ts, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE1_ARB}, ""},
        {"glTexEnvfv", {ts, GL_OFFSET_TEXTURE_MATRIX_NV, 1, 0.25, -0.25, 1}, ""},
        {"glActiveTextureARB", {GL_TEXTURE3_ARB}, ""},
        {"glTexEnvi", {ts, GL_SHADER_OPERATION_NV, GL_NONE}, ""},
        {"glActiveTextureARB", {GL_TEXTURE0_ARB}, ""},
    };
    NvparseRecorder recorder;
    const struct {
        const char* what;
        const char* text;
        const std::vector<NvCall>* calls; // null: rejected, nothing issued
    } cases[] = {
        {"two units", validTs, &twoUnits},
        {"dot products and culling", dotProducts, &dotCalls},
        {"offsets", offsets, &offsetCalls},
        {"offset reading its own unit", ownUnit, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a case sees only its own calls.
        recorder.clear();
        nvparse(c.text, 0);
        // A rejected text must give one message and nothing on the recorder.
        if (!c.calls) {
            EXPECT_EQ(errors().size(), 1u);
            EXPECT_TRUE(recorder.calls().empty());
            continue;
        }
        ASSERT_TRUE(errors().empty()) << errors()[0];
        EXPECT_EQ(recorder.calls(), *c.calls);
    }
}

TEST(Nvparse, VertexProgramCommands)
{
    // Drops the trailing line end so the expected load text ends at END.
    const std::string vpText = std::string(validVp).substr(0, std::string(validVp).size() - 1);
    // The load call records the text length among its numeric arguments.
    const double vpLength = double(vpText.size());
    // Blanks and a comment after END are not part of the loaded text, as vspText shows.
    const char* stateProgram = "!!VSP1.0\nMUL c[4], c[0], v[0];\nEND   \n# ignored after END";
    const std::string vspText = "!!VSP1.0\nMUL c[4], c[0], v[0];\nEND";
    NvparseRecorder recorder;

    // A new id from GenProgramsNV, the text up to END loaded and bound.
    nvparse(validVp, 0);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Ids 7 here and 8 below are the ones the recorder's glGenProgramsNV is expected to hand out.
    EXPECT_EQ(recorder.calls(),
              (std::vector<NvCall>{
                  {"glGenProgramsNV", {1}, ""},
                  {"glLoadProgramNV", {GL_VERTEX_PROGRAM_NV, 7, vpLength}, vpText},
                  {"glBindProgramNV", {GL_VERTEX_PROGRAM_NV, 7}, ""},
              }));

    // The caller's id.
    recorder.clear();
    // With a nonzero second argument the third is the program id, and no glGenProgramsNV call is
    // made.
    nvparse(validVp, 1, 42);
    EXPECT_EQ(recorder.calls(),
              (std::vector<NvCall>{
                  {"glLoadProgramNV", {GL_VERTEX_PROGRAM_NV, 42, vpLength}, vpText},
                  {"glBindProgramNV", {GL_VERTEX_PROGRAM_NV, 42}, ""},
              }));
    recorder.clear();
    // An explicit id of 0 is rejected with one message and nothing issued.
    nvparse(validVp, 1, 0);
    EXPECT_EQ(errors().size(), 1u) << "id 0 is reserved";
    EXPECT_TRUE(recorder.calls().empty());

    // A state program is loaded and executed once.
    recorder.clear();
    nvparse(stateProgram, 0);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // A state program is loaded and executed with four zero parameters, never bound.
    EXPECT_EQ(recorder.calls(),
              (std::vector<NvCall>{
                  {"glGenProgramsNV", {1}, ""},
                  {"glLoadProgramNV", {GL_VERTEX_STATE_PROGRAM_NV, 8, double(vspText.size())},
                   vspText},
                  {"glExecuteProgramNV", {GL_VERTEX_STATE_PROGRAM_NV, 8, 0, 0, 0, 0}, ""},
              }));

    // Constants, one call each.
    recorder.clear();
    // Each c[i] line becomes one glProgramParameter4fvNV, so 1e2 is sent as 100 and .25 as 0.25.
    nvparse("!!VCP1.0\nc[0] = (1, 0, 0, 1);\nc[95] = (0.5, -2, 1e2, .25);\nEND", 0);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(recorder.calls(),
              (std::vector<NvCall>{
                  {"glProgramParameter4fvNV", {GL_VERTEX_PROGRAM_NV, 0, 1, 0, 0, 1}, ""},
                  {"glProgramParameter4fvNV", {GL_VERTEX_PROGRAM_NV, 95, 0.5, -2, 100, 0.25}, ""},
              }));
}

TEST(Nvparse, RejectedProgramIssuesNothing)
{
    NvparseRecorder recorder;
    // Each text has one fault: no final combiner, a missing semicolon, no END, and the unsupported
    // vs.1.0 header.
    for (const char* text : {"!!RC1.0\n{ rgb { spare0 = tex0; } }\n", "!!TS1.0\nnop()",
                             "!!VP1.0\nMOV o[HPOS], v[OPOS];\n", "vs.1.0\n"}) {
        nvparse(text, 0);
        EXPECT_EQ(errors().size(), 1u) << text;
    }
    // Calls are not cleared between texts, so this checks none of the four issued anything.
    EXPECT_TRUE(recorder.calls().empty());
}

TEST(Nvparse, MissingExtensionIssuesNothingAndIsNoError)
{
    // With this mode, valid programs in all three languages are parsed without messages and issue
    // nothing.
    NvparseRecorder recorder(NvparseRecorder::NONE);
    for (const char* text : {validRc, validTs, validVp}) {
        nvparse(text, 0);
        EXPECT_TRUE(errors().empty()) << text;
    }
    EXPECT_TRUE(recorder.calls().empty());
}

TEST(Nvparse, DefaultTableAsksTheCurrentContext)
{
    GLSurface surface(8, 8);
    // Needs a display to make a GL context, hence the hint to run under Xvfb.
    ASSERT_TRUE(surface.valid() && surface.makeCurrent()) << "no GL context (run under Xvfb)";
    const NvparseDispatch* defaults = nvparse_get_dispatch();
    // This machine's GL: multitexture yes, none of the NV program extensions.
    EXPECT_TRUE(defaults->hasExtension("GL_ARB_multitexture"));
    // A prefix of a listed name must not count as a match.
    EXPECT_FALSE(defaults->hasExtension("GL_ARB_multi")) << "whole names only";
    for (const char* name :
         {"GL_NV_register_combiners", "GL_NV_texture_shader", "GL_NV_vertex_program"})
        EXPECT_FALSE(defaults->hasExtension(name)) << name;

    // In this mode the test expects the same outcome as NONE, because the context lacks all three
    // NV extensions.
    NvparseRecorder recorder(NvparseRecorder::CONTEXT);
    for (const char* text : {validRc, validTs, validVp}) {
        nvparse(text, 0);
        EXPECT_TRUE(errors().empty());
    }
    EXPECT_TRUE(recorder.calls().empty()) << "nothing issued without the extensions";
    // Puts back whatever context was current before the surface.
    surface.restore();
}

namespace {

// Counts every match, overlapping ones too, by restarting the search one character past each hit,
// and passes only for exactly one.
MATCHER_P(ContainsOnce, part, std::string("contains \"") + part + "\" exactly once")
{
    // Copies the argument into a std::string so find works whatever string-like type the matcher
    // is given.
    const std::string text = arg;
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + 1))
        ++count;
    *result_listener << "found " << count << " times";
    return count == 1;
}

// Compiles each valid program twice into a display list with the default table in a fresh
// process, so the once-per-process notices start unprinted.  Exits 0 when no program reported
// an error and GL raised none.
void compileWithDefaultTable()
{
    GLSurface surface(8, 8);
    // Distinct exit codes tell the failures apart: 2 no context, 3 an nvparse error, 4 a GL error,
    // 0 success.
    if (!surface.valid() || !surface.makeCurrent())
        std::exit(2);
    // Drains any errors already pending so the final check sees only those raised here.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint list = glGenLists(1);
    // Two rounds: the second must parse just as cleanly yet print no notice again.
    for (int round = 0; round < 2; ++round)
        for (const char* text : {validRc, validTs, validVp}) {
            // Compiling into a display list and then calling it means that any GL command the
            // default table did issue would have to be valid both while compiling and when
            // replayed.
            glNewList(list, GL_COMPILE);
            nvparse(text, 0);
            glEndList();
            // A non-null first entry means the last call reported an error.
            if (nvparse_get_errors()[0])
                std::exit(3);
            glCallList(list);
        }
    glDeleteLists(list, 1);
    std::exit(glGetError() == GL_NO_ERROR ? 0 : 4);
}

} // namespace

TEST(NvparseDefaultTableDeathTest, PrintsTheNoticeOncePerLanguage)
{
    // The threadsafe style runs the statement in a freshly started copy of the test binary, so no
    // notice has been printed before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT matches against the child's standard error, so each extension's line must appear
    // there exactly once across both rounds.
    const char* notice = "not available; program parsed but not applied\n";
    EXPECT_EXIT(compileWithDefaultTable(), ::testing::ExitedWithCode(0),
                ::testing::AllOf(
                    ContainsOnce(std::string("nvparse: GL_NV_register_combiners ") + notice),
                    ContainsOnce(std::string("nvparse: GL_NV_texture_shader ") + notice),
                    ContainsOnce(std::string("nvparse: GL_NV_vertex_program ") + notice)));
}
