#pragma once
// nvparse: compiles the text of an NVIDIA register-combiner, texture-shader or vertex program
// into the OpenGL commands of its NV extension and issues them into the current GL state, so
// that while a display list is being compiled they are recorded in it.
//
// The first characters of the text name its language:
//   "!!RC1.0"   register combiners            GL_NV_register_combiners
//   "!!TS1.0"   texture shaders               GL_NV_texture_shader
//   "!!VP1.0"   vertex program                GL_NV_vertex_program
//   "!!VSP1.0"  vertex state program          GL_NV_vertex_program
//   "!!VCP1.0"  vertex program constants      GL_NV_vertex_program
//   "vs.1.0", "vs.1.1", "ps.1.0", "ps.1.1"    recognised and rejected: "not supported"
// The header must open the text (no white space before it) and be followed by white space or
// the end of the text.  A null or empty text, or any other header, is one error.
//
// Checking.  The whole text is parsed and checked before anything is issued; parsing stops at
// the first error, so a failed call reports one message and issues no command.  Every message
// starts with the line of the offending token and quotes that token ("line 3: unknown register
// "tex9""); a missing ";" is reported on the line of the token it should follow, the end of the
// text on the line of the last token.
//
// Applying.  The commands go through the dispatch table in force (nvparse_set_dispatch).  When
// its hasExtension denies the language's extension, a valid program issues nothing, is not an
// error, and the kit prints once per process and language on the error stream
//   nvparse: <extension> not available; program parsed but not applied
// The default table asks GL_EXTENSIONS of the current context and calls the GL entry points.
//
// ---------------------------------------------------------------------------------------------
// RC1.0, a subset of the register-combiner language.  Comments run from "//" to the line end
// or between "/*" and "*/".
//   program   := "!!RC1.0" constant* stage* final
//   constant  := ("const0" | "const1") "=" "(" number "," number "," number "," number ")" ";"
//   stage     := "{" portion portion? "}"       at most 8 stages; "rgb" and "alpha" once each
//   portion   := ("rgb" | "alpha") "{" statement+ "}"
//   statement := output "=" input "*" input ";"      product    (the 1st is AB, the 2nd CD)
//              | output "=" input "." input ";"      dot product (rgb portion only)
//              | output "=" input ";"                input times one
//              | output "=" ("sum" | "mux") "(" ")" ";"   AB + CD, or spare0.a >= 0.5 ? CD : AB
//              | scale "(" ")" ";"                   scale_by_two, scale_by_four,
//                     scale_by_one_half, bias_by_negative_one_half,
//                     bias_by_negative_one_half_scale_by_two (at most one per portion)
//   output    := ("discard" | "spare0" | "spare1" | "col0" | "col1" | "tex0".."tex3") component?
//                distinct outputs other than discard; no sum or mux beside a dot product
//   input     := mapping "(" register component? ")" | "-"? register component?
//   mapping   := "unsigned" | "unsigned_invert" | "expand" | "-expand" | "half_bias"
//              | "-half_bias"; a bare register is signed identity, "-register" signed negate
//   register  := "zero" | "const0" | "const1" | "col0" | "col1" | "fog" | "tex0".."tex3"
//              | "spare0" | "spare1"
//   component := ".rgb" | ".a" | ".b"           rgb portion: rgb (default) or a;
//                                               alpha portion: a (default) or b; no fog.a
//   final     := any order, each at most once, "out.rgb" required:
//                "final_product" "=" finput "*" finput ";"                      (E, F)
//                "clamp_color_sum" "(" ")" ";"
//                "out.rgb" "=" "lerp" "(" finput "," finput "," finput ")" ("+" finput)? ";"
//                "out.rgb" "=" finput "*" finput ("+" finput)? ";"   (A, B; C zero)
//                "out.rgb" "=" finput ";"                             (D; A, B, C zero)
//                "out.a" "=" finput ";"                               (G; default spare0.a)
//   finput    := ("unsigned" | "unsigned_invert") "(" fregister component? ")"
//              | fregister component?           unsigned identity
//   fregister := register | "final_product" | "color_sum" (the last two in out.rgb only)
// Issued: CombinerParameterfvNV(CONSTANT_COLORi_NV) per constant; CombinerParameteriNV(
// NUM_GENERAL_COMBINERS_NV, stages, at least 1); per stage, rgb then alpha: four
// CombinerInputNV (A to D; unused variables zero) and CombinerOutputNV (a portion not given
// discards everything); CombinerParameteriNV(COLOR_SUM_CLAMP_NV); FinalCombinerInputNV A to G.
//
// TS1.0, one operation per texture unit in unit order, at most 4:
//   program   := "!!TS1.0" (operation ";")*
//   operation := "nop()" | "texture_1d()" | "texture_2d()" | "texture_rectangle()"
//              | "texture_cube_map()" | "pass_through()"
//              | "cull_fragment" "(" cull "," cull "," cull "," cull ")"
//              | ("dependent_ar" | "dependent_gb") "(" unit ")"
//              | "offset_2d" "(" unit "," number "," number "," number "," number ")"
//              | "offset_2d_scale" "(" unit "," number x4 "," scale "," bias ")"
//              | dot "(" dotinput ")"
//              | "dot_product_reflect_cube_map_const_eye_3of3" "(" dotinput "," number x3 ")"
//   dot       := "dot_product_2d_1of2" | "dot_product_2d_2of2" | "dot_product_rectangle_1of2"
//              | "dot_product_rectangle_2of2" | "dot_product_depth_replace_1of2"
//              | "dot_product_depth_replace_2of2" | "dot_product_cube_map_1of3" ..."_3of3"
//              | "dot_product_reflect_cube_map_eye_from_qs_1of3" ..."_3of3"
//              | "dot_product_reflect_cube_map_const_eye_1of3" | ..."_2of3"
//   cull      := "LESS_THAN_ZERO" | "GEQUAL_TO_ZERO"
//   unit      := "tex0".."tex3", an earlier unit whose operation gives a colour
//   dotinput  := unit | "expand" "(" unit ")"
// A dot-product series occupies consecutive units, "1of2" then "2of2" (or 1of3, 2of3, 3of3).
// Issued per unit 0 to 3: ActiveTextureARB(TEXTUREi_ARB), TexEnvi(TEXTURE_SHADER_NV,
// SHADER_OPERATION_NV) (NONE for units without an operation), then the operation's parameters
// (PREVIOUS_TEXTURE_INPUT_NV, RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, CULL_MODES_NV,
// OFFSET_TEXTURE_MATRIX_NV, OFFSET_TEXTURE_SCALE_NV, OFFSET_TEXTURE_BIAS_NV, CONST_EYE_NV);
// finally ActiveTextureARB(TEXTURE0_ARB).  Texture shading itself is not enabled.
//
// VP1.0 and VSP1.0, the NV vertex program language: "#" comments, at most 128 instructions,
// then "END" (text after END is ignored).
//   instruction := "ARL" "A0.x" "," scalar ";"
//                | ("MOV" | "LIT") dst "," src ";"
//                | ("RCP" | "RSQ" | "EXP" | "LOG") dst "," scalar ";"
//                | ("MUL" | "ADD" | "DP3" | "DP4" | "DST" | "MIN" | "MAX" | "SLT" | "SGE")
//                  dst "," src "," src ";"
//                | "MAD" dst "," src "," src "," src ";"
//   dst    := ("o[" output "]" | "R0".."R11") mask?          VP1.0
//           | ("c[" 0..95 "]" | "R0".."R11") mask?           VSP1.0
//   mask   := "." a subsequence of "xyzw"
//   src    := "-"? ("v[" attribute "]" | "R0".."R11" | "c[" 0..95 "]" | "c[A0.x" ("+"|"-")
//             offset "]") swizzle?               offset -64..63; VSP1.0 reads v[0] only
//   swizzle := "." one of xyzw (replicated) or four of them; a scalar has exactly one
//   attribute := 0..15 | OPOS WGHT NRML COL0 COL1 FOGC TEX0..TEX7
//   output    := HPOS COL0 COL1 BFC0 BFC1 FOGC PSIZ TEX0..TEX7
// One instruction reads at most one distinct v[] and one distinct c[] register; a VP1.0
// program writes o[HPOS].  Issued: GenProgramsNV (unless an id is given), LoadProgramNV(
// VERTEX_PROGRAM_NV or VERTEX_STATE_PROGRAM_NV, id, the text up to END), then BindProgramNV for
// VP1.0, ExecuteProgramNV with v[0] = (0, 0, 0, 0) for VSP1.0.
//
// VCP1.0, vertex program constants:
//   program := "!!VCP1.0" ("c[" 0..95 "]" "=" "(" number "," number "," number "," number ")"
//              ";")* "END"
// Issued: ProgramParameter4fvNV(VERTEX_PROGRAM_NV, index, values) per line.
//
// Main thread only: the error list and the dispatch table are the kit's global state.
#include <GL/gl.h>

#include <cstdio>

// The entry points the kit issues through.  A test installs a table of recorders.  The table
// also carries the three core calls that the register-combiner element makes around a compiled
// program (callList, enable, disable), so that a recorder sees the whole sequence.
struct NvparseDispatch {
    // Non-zero when the current context offers the named extension ("GL_NV_vertex_program").
    int (*hasExtension)(const char* name);

    void (*callList)(GLuint list);
    void (*enable)(GLenum capability);
    void (*disable)(GLenum capability);

    // GL_NV_register_combiners
    void (*combinerParameteriNV)(GLenum pname, GLint param);
    void (*combinerParameterfvNV)(GLenum pname, const GLfloat* params);
    void (*combinerInputNV)(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                            GLenum mapping, GLenum componentUsage);
    void (*combinerOutputNV)(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                             GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                             GLboolean cdDotProduct, GLboolean muxSum);
    void (*finalCombinerInputNV)(GLenum variable, GLenum input, GLenum mapping,
                                 GLenum componentUsage);

    // GL_NV_texture_shader, per unit of GL_ARB_multitexture
    void (*activeTextureARB)(GLenum unit);
    void (*texEnvi)(GLenum target, GLenum pname, GLint param);
    void (*texEnviv)(GLenum target, GLenum pname, const GLint* params);
    void (*texEnvf)(GLenum target, GLenum pname, GLfloat param);
    void (*texEnvfv)(GLenum target, GLenum pname, const GLfloat* params);

    // GL_NV_vertex_program
    void (*genProgramsNV)(GLsizei n, GLuint* ids);
    void (*loadProgramNV)(GLenum target, GLuint id, GLsizei length, const GLubyte* text);
    void (*bindProgramNV)(GLenum target, GLuint id);
    void (*executeProgramNV)(GLenum target, GLuint id, const GLfloat* params);
    void (*programParameter4fvNV)(GLenum target, GLuint index, const GLfloat* values);
};

// Parses text and, when it is valid and its extension is offered, issues its commands.  For
// VP1.0 and VSP1.0, argc >= 1 passes the program id as the first further argument (an int
// above 0); with argc 0 the kit takes a new id from GenProgramsNV.  Other arguments are ignored.
void nvparse(const char* text, int argc, ...);

// The messages of the last nvparse call, ending with a null pointer; just the null pointer
// after a success.  Valid until the next nvparse call.
char* const* nvparse_get_errors();

// Prints every message of nvparse_get_errors, each followed by a line end, to stream.
void nvparse_print_errors(FILE* stream);

// Makes table the dispatch table (it must outlive its use); null restores the default.
// Returns the table in force before, for the caller to restore.
const NvparseDispatch* nvparse_set_dispatch(const NvparseDispatch* table);

// The dispatch table in force.
const NvparseDispatch* nvparse_get_dispatch();
