// RC1.0: the general stages and the final combiner of GL_NV_register_combiners, checked into a
// program and turned into its commands (the grammar is in nvparse.h).
#include "kits/nvparse/RegisterCombiners.h"

#include <GL/glext.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kits::nvparse {

namespace {

// One input variable as passed to CombinerInputNV or FinalCombinerInputNV. The defaults give zero,
// unsigned identity, rgb.
struct RcInput {
    GLenum reg = GL_ZERO;
    GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
    GLenum usage = GL_RGB;
};

// One portion as parsed. Product slot 0 fills var A and B, and slot 1 fills C and D. out holds the
// AB, CD and sum outputs, each discard until written; dot marks which slot is a dot product;
// products counts the slots used, 0 to 2. scale and bias stay GL_NONE unless a scale statement
// sets them. When given is false, only the all-discard output is issued.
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

// Indexed by the parser's which: 0 is rgb, 1 is alpha.
struct RcStage {
    RcPortion portion[2]; // rgb, alpha
};

// final[0..6] are variables A to G. parse sets G to spare0.a; the others keep the RcInput defaults
// until a final statement writes them.
struct RcProgram {
    bool constantGiven[2] = {false, false};
    float constant[2][4] = {};
    std::vector<RcStage> stages;
    bool clampColorSum = false;
    RcInput final[7]; // A to G
};

// stage() refuses a ninth "{" once this many stages are stored.
const int maxGeneralStages = 8;

struct NamedEnum {
    const char* name;
    GLenum value;
};

// Input register names. rcOutputs holds the same names minus zero, const0, const1 and fog, plus
// discard.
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

// Exact-name linear search; value is written only on a match.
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
    // Looks two tokens ahead, so that in "tex0 . tex1" the dot stays for the dot-product operator.
    // Only a "." followed by rgb, a or b is consumed: "spare0.a" returns "a", while "col0.col1"
    // returns "" and leaves the ".".
    if (in.isSymbol(".") && in.peek(1).kind == Token::Word) {
        const std::string& name = in.peek(1).text;
        if (name == "rgb" || name == "a" || name == "b") {
            in.take();
            return in.take().text;
        }
    }
    return std::string();
}

// Recursive-descent parser that fills program as it reads. Each check ends the parse through
// failAt, and the code after a failAt assumes it does not return; for example, which in stage()
// would otherwise stay 0 after an unknown portion name.
class RcParser {
public:
    explicit RcParser(Scanner& in) : in(in) {}

    // Dispatches on the next token. Constants must come before any stage or final statement, and
    // stages before any final statement. Final statements may come in any order, each at most
    // once.
    RcProgram parse()
    {
        // G defaults to spare0.a; only an out.a statement replaces it.
        program.final[6] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        bool finalStarted = false;
        bool outRgb = false, outAlpha = false, product = false, clamp = false;
        while (in.peek().kind != Token::End) {
            const Token& t = in.peek();
            if (t.kind == Token::Word && (t.text == "const0" || t.text == "const1")) {
                // For example, a const0 after "{ rgb { spare0 = tex0; } }" fails here because a
                // stage is already stored.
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
                // Kept as a copy, so that a duplicate out.rgb or out.a is reported at the "out"
                // token.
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
        // A text with stages but no out.rgb fails at the End token, which is quoted in the
        // message.
        if (!outRgb)
            failAt(in.peek(), "expected the final combiner's \"out.rgb\", found " +
                                  quoted(in.peek()));
        return program;
    }

private:
    // The seen flags are locals of parse, so each final statement may appear once per program.
    void once(bool& seen, const Token& t)
    {
        if (seen)
            failAt(t, quoted(t) + " given twice in the final combiner");
        seen = true;
    }

    void constant()
    {
        const Token name = in.take();
        // parse calls constant only for const0 or const1, so anything that is not const0 is
        // const1.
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
        // Checked before the body is read. With eight stages already stored, the ninth "{" is
        // reported at its own token.
        if (int(program.stages.size()) == maxGeneralStages)
            failAt(open, "general stage " + quoted(open) + " makes more than " +
                             std::to_string(maxGeneralStages) + " general combiner stages");
        RcStage s;
        bool any = false;
        // Every pass must name a portion, so "{ }" leaves any false and fails below.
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
            // portion() sets given, so a second "rgb" in the same stage hits the check above.
            portion(s.portion[which], which == 1);
            any = true;
        }
        if (!any)
            failAt(in.peek(), "a general stage needs an \"rgb\" or \"alpha\" portion");
        // Consumes the closing "}". The stage is copied into program only after its whole body has
        // parsed.
        in.take();
        program.stages.push_back(s);
    }

    // Resets A to D to zero with the portion's default usage before reading. Variables that no
    // statement sets are issued with these values. An empty body fails.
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
        // A copy, because the token is consumed before some of the error messages quote it.
        const Token first = in.peek();
        if (first.kind == Token::Word)
            for (const auto& s : scales)
                if (first.text == s.name) {
                    in.take();
                    // Checked after the take, so the second scale is the token quoted.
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
        // "sum" and "mux" count as this statement only when "(" follows. Otherwise the word falls
        // through to generalInput and is reported as an unknown register.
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
            // Slot 2 is the sum output; setOutput checks it against the AB and CD outputs.
            setOutput(p, 2, out, first);
            p.sumGiven = true;
            p.mux = rhs.text == "mux";
            return;
        }

        // Each product statement takes the next slot: the first writes A, B and the AB output, the
        // second C, D and the CD output.
        if (p.products == 2)
            failAt(first, "a third product " + quoted(first) + " in one portion");
        const int slot = p.products;
        RcInput a = generalInput(alpha);
        // b is set by every branch. The single-input branch uses zero, unsigned-inverted, which is
        // one, so "spare0 = tex0;" gives A = tex0, B = 1 and AB = tex0.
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
        // Nothing is recorded until the ";" has been read.
        setOutput(p, slot, out, first);
        p.var[slot * 2] = a;
        p.var[slot * 2 + 1] = b;
        p.dot[slot] = dot;
        ++p.products;
    }

    // Non-discard outputs must differ across AB, CD and sum; discard may repeat. For example,
    // after "spare0 = tex0;", the statement "spare0 = tex1;" finds out[0] equal to spare0 and
    // fails.
    void setOutput(RcPortion& p, int slot, GLenum out, const Token& at)
    {
        if (out != GL_DISCARD_NV)
            for (int i = 0; i < 3; ++i)
                if (i != slot && p.out[i] == out)
                    failAt(at, "output " + quoted(at) + " written twice in one portion");
        p.out[slot] = out;
    }

    // The optional component may only name the portion's own channel (.rgb in rgb, .a in alpha);
    // it does not change the register returned.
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

    // A mapping word counts as a mapping only when "(" follows; otherwise it is looked up as a
    // register. A leading "-" turns expand and half_bias into their negate forms and makes a bare
    // register signed negate; "-unsigned(...)" fails.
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

    // In the rgb portion the usage is rgb (the default) or alpha; in the alpha portion it is alpha
    // (the default) or blue. So "tex0.b" fails in the rgb portion, and fog.a fails in both
    // portions.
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
        // Only the two unsigned mappings exist here, and a "-" fails before any register is read.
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
        // final_product selects E times F, and color_sum selects spare0 plus the secondary colour.
        // Any other name must be a general register.
        if (reg.text == "final_product")
            input.reg = GL_E_TIMES_F_NV;
        else if (reg.text == "color_sum")
            input.reg = GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
        else if (!lookup(rcRegisters, reg.text, input.reg))
            failAt(reg, "unknown register " + quoted(reg));
        const std::string component = takeComponent(in);
        // Defaults to alpha for G and rgb for the rest. ".b" is never accepted here, and ".rgb" is
        // refused for G.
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
        // These two inputs are allowed only for A to D (variable 0..3) and with rgb usage. "out.a
        // = final_product;" and a final_product inside its own E or F both fail.
        if ((input.reg == GL_E_TIMES_F_NV || input.reg == GL_SPARE0_PLUS_SECONDARY_COLOR_NV) &&
            (variable > 3 || input.usage != GL_RGB))
            failAt(reg, quoted(reg) + " is available as an rgb input of \"out.rgb\" only");
        // The mapping's ")" is read after the component, so "unsigned(tex0.a)" parses.
        if (wrapped)
            in.expect(")");
        return input;
    }

    // Fills E and F. Their product reaches out.rgb only when an input there names final_product.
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
        // "lerp" is a keyword only before "(". The form lerp(A, B, C) + D fills A to D; without "+
        // D", D keeps its zero default.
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
            // "A * B (+ D)" leaves C at zero, so the colour is A times B plus D. A single input
            // goes to D with A, B and C at zero, giving D alone.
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

// Turns a checked program into commands, copying values into each lambda so the list no longer
// needs program. Order: constants, stage count, each stage's rgb then alpha inputs and output,
// colour-sum clamp, then final A to G.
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
            // Copied into a vector the lambda owns; v.data() stays valid for the call.
            std::vector<GLfloat> v(p.constant[i], p.constant[i] + 4);
            commands.push_back(
                [name, v](Issue& issue) { issue.gl.combinerParameterfvNV(name, v.data()); });
        }

    // Number of general stages: the extension needs at least one.
    std::vector<RcStage> stages = p.stages;
    // An empty stage list becomes one default stage whose portions are not given, so only the two
    // discard-everything outputs are issued for it.
    if (stages.empty())
        stages.resize(1);
    const GLint count = GLint(stages.size());
    commands.push_back([count](Issue& issue) {
        issue.gl.combinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, count);
    });

    // Each stage's inputs and outputs, rgb portion first.
    for (std::size_t s = 0; s < stages.size(); ++s) {
        // With at most eight stages, the stage enum is GL_COMBINER0_NV plus the stage index, which
        // relies on those enums being consecutive.
        const GLenum stage = GLenum(GL_COMBINER0_NV + s);
        for (int which = 0; which < 2; ++which) {
            const RcPortion& portion = stages[s].portion[which];
            const GLenum name = which == 0 ? GL_RGB : GL_ALPHA;
            // An omitted portion issues no inputs but still issues an output call, with every
            // output discard and no scale or bias.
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
    // All seven final variables are issued, whether or not the text set them.
    for (int v = 0; v < 7; ++v) {
        const RcInput in = p.final[v];
        const GLenum variable = variables[v];
        commands.push_back([variable, in](Issue& issue) {
            issue.gl.finalCombinerInputNV(variable, in.reg, in.mapping, in.usage);
        });
    }
    return commands;
}

} // namespace

// rcCommands runs only after parse has returned, so a text that fails produces no commands at all.
CommandList parseRegisterCombiners(Scanner& in)
{
    RcParser parser(in);
    return rcCommands(parser.parse());
}

} // namespace kits::nvparse
