// TS1.0: one GL_NV_texture_shader operation per texture unit, checked into the units and
// turned into their commands (the grammar is in nvparse.h).
#include "kits/nvparse/TextureShaders.h"

#include <GL/glext.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace kits::nvparse {

namespace {

// The parser refuses a fifth operation, and tsCommands emits commands for exactly this many units.
const int textureUnits = 4;

// Chooses which arguments operation() reads and which extra texEnv commands tsCommands emits.
enum class TsArgs { Plain, Cull, Previous, Offset, OffsetScale, Dot, DotEye };

struct TsOperation {
    const char* name;
    GLenum operation;
    TsArgs args;
    // previousUnit refuses to read a unit whose operation has this false.
    bool givesColour;   // a later unit may read this unit's result
    const char* series; // dot-product series name, or null
    // For example dot_product_cube_map_2of3 has step 2 of 3 steps.
    int step, steps;    // position in the series
};

// Entry 0 must stay nop, since TsUnit points at it by default. The non-final steps of each
// dot-product series all map to GL_DOT_PRODUCT_NV; only the final step names the lookup.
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
    // A unit left at these defaults issues the nop operation with no extra state.
    const TsOperation* op = &tsOperations[0]; // nop
    GLint previous = -1;                      // unit read, or -1
    GLenum mapping = GL_NONE;                 // dot-product mapping, or none
    GLint cull[4] = {};
    float matrix[4] = {};
    float scale = 0.0f, bias = 0.0f;
    float eye[3] = {};
};

// For series "dot_product_2d", step 2 and 2 steps this gives "dot_product_2d_2of2".
std::string seriesStep(const TsOperation& op, int step)
{
    return std::string(op.series) + "_" + std::to_string(step) + "of" + std::to_string(op.steps);
}

// For each unit the unit is made active first, because the texEnv calls that follow apply to the
// active unit; the unit data is captured by value in each command.
CommandList tsCommands(const std::vector<TsUnit>& given)
{
    CommandList commands;
    for (int i = 0; i < textureUnits; ++i) {
        // Units the program did not fill are set to nop, so a program of two operations still
        // resets units 2 and 3.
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
        // Set only by the Previous, Offset, OffsetScale, Dot and DotEye kinds, through
        // previousUnit.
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
    // Leaves unit 0 active after all units are set.
    commands.push_back([](Issue& issue) { issue.gl.activeTextureARB(GL_TEXTURE0_ARB); });
    return commands;
}

class TsParser {
public:
    explicit TsParser(Scanner& in) : in(in) {}

    // Each statement is a name, its arguments in parentheses, then ";", giving one unit per
    // statement in order.
    CommandList parse()
    {
        while (in.peek().kind != Token::End) {
            const Token name = in.expectWord("a texture shader operation");
            const TsOperation* op = nullptr;
            // Names in the table are distinct, so at most one entry matches.
            for (const TsOperation& candidate : tsOperations)
                if (name.text == candidate.name)
                    op = &candidate;
            if (!op)
                failAt(name, "unknown texture shader operation " + quoted(name));
            // Checked before the arguments are read so the error points at the surplus operation's
            // name.
            if (int(units.size()) == textureUnits)
                failAt(name, "operation " + quoted(name) + " makes more than " +
                                 std::to_string(textureUnits) + " texture shader operations");
            // Series order is checked before the arguments so an order error names the operation
            // itself.
            series(*op, name);
            units.push_back(operation(*op, name));
            in.expectAfter(";");
        }
        // A program ending inside a series, such as after dot_product_2d_1of2 alone, is reported
        // at the end token.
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
        // An unfinished series must continue with its next step: "dot_product_2d_1of2; nop;" fails
        // here.
        if (before && before->series && before->step < before->steps &&
            (!op.series || std::strcmp(op.series, before->series) != 0 ||
             op.step != before->step + 1))
            failAt(at, quoted(at) + " where " + seriesStep(*before, before->step + 1) +
                           " should follow");
        // A later step needs its previous step right before it: "nop; dot_product_2d_2of2;" fails
        // here, as does a later step in unit 0, where before is null.
        if (op.series && op.step > 1 &&
            (!before || !before->series || std::strcmp(op.series, before->series) != 0 ||
             before->step != op.step - 1))
            failAt(at, quoted(at) + " must follow " + seriesStep(op, op.step - 1));
    }

    // "texN", an earlier unit whose result is a colour.
    GLint previousUnit()
    {
        // Accepts tex0 to tex3 only; in unit 2, "tex2" and "tex3" fail as not earlier, and a unit
        // holding dot_product_2d_1of2 fails as giving no colour.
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
            // Reads four modes separated by commas, mapping LESS_THAN_ZERO to GL_LESS and
            // GEQUAL_TO_ZERO to GL_GEQUAL.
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
            // Each of the four matrix numbers follows a comma, as in "offset_2d(tex0, 1, 0, 0,
            // 1)".
            for (float& m : u.matrix) {
                in.expect(",");
                m = takeNumber(in);
            }
            // offset_2d_scale then adds the scale and the bias, each after a comma.
            if (op.args == TsArgs::OffsetScale) {
                in.expect(",");
                u.scale = takeNumber(in);
                in.expect(",");
                u.bias = takeNumber(in);
            }
            break;
        case TsArgs::Dot:
        case TsArgs::DotEye:
            // The identity mapping holds unless the unit is written inside "expand(...)".
            u.mapping = GL_UNSIGNED_IDENTITY_NV;
            // Looking two tokens ahead tells "expand(tex0)" from a plain unit name; "expand"
            // without "(" falls to previousUnit and fails as an unknown unit.
            if (in.isWord("expand") && in.isSymbol("(", 1)) {
                in.take();
                in.take();
                u.previous = previousUnit();
                in.expect(")");
                u.mapping = GL_EXPAND_NORMAL_NV;
            } else {
                u.previous = previousUnit();
            }
            // The const-eye step also takes three eye coordinates, each after a comma.
            if (op.args == TsArgs::DotEye)
                for (float& e : u.eye) {
                    in.expect(",");
                    e = takeNumber(in);
                }
            break;
        }
        // The error names the operation whose argument list is left open, for example extra
        // arguments after "texture_2d(".
        if (!in.isSymbol(")"))
            failAt(in.peek(), "expected \")\" to close " + quoted(name) + ", found " +
                                  quoted(in.peek()));
        in.take();
        return u;
    }

    Scanner& in;
    std::vector<TsUnit> units;
};

} // namespace

CommandList parseTextureShaders(Scanner& in)
{
    TsParser parser(in);
    return parser.parse();
}

} // namespace kits::nvparse
