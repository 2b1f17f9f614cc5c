#pragma once
// An NVIDIA register-combiner, texture-shader or vertex program, in the languages of the nvparse
// kit (kits/nvparse.h), applied during GL render to the rest of the enclosing separator through
// SoRegisterCombinersElement.
//
// Where the programs take effect: on drivers whose GL_EXTENSIONS list the program's NV
// extension (GL_NV_register_combiners, GL_NV_texture_shader, GL_NV_vertex_program).  Elsewhere,
// as on Mesa's software renderer, a program is parsed and checked all the same (errors are
// printed as below), the kit says once per process and language on the error stream that it is
// not applied, and the node changes nothing that is drawn.
//
// A change of `program` is noted by a field sensor (default priority, so it fires from the
// delay queue, also while a scene file is read, usually with no GL context current); the sensor
// marks the text changed and drops the render caches above the node, and the next GL render
// compiles the text into the display list of its GL context (one list per cache context),
// never while a render cache is being recorded (then the frame after).  A GL render that comes
// before the sensor has fired takes the change itself.  A text with errors prints
// "SoNvShader: Parse error!" and the kit's messages on the error stream, once per change, and
// leaves the node without a list: it then sets nothing.
#include <Inventor/fields/SoSFString.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <memory>
#include <vector>

class SoFieldSensor;
class SoSensor;

class SoNvShader : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoNvShader);

public:
    static void initClass();
    SoNvShader();

    SoSFString program;

    void GLRender(SoGLRenderAction* action) override;

    // The display list compiled for a cache context (SoGLCacheContextElement::get), 0 when
    // there is none.
    std::uint32_t getDisplayList(std::uint32_t cacheContext) const;

protected:
    ~SoNvShader() override;

private:
    // The sensor callback: marks the text changed, for GL render to compile.
    static void compile(void* node, SoSensor* sensor);

    // The display list of one cache context and the change of `program` it was compiled for.
    struct ContextList {
        std::uint32_t context = 0;
        std::uint32_t list = 0;
        std::uint64_t compiledChange = 0;
    };
    ContextList& listFor(std::uint32_t context);
    void compileList(ContextList& entry);

    std::unique_ptr<SoFieldSensor> programSensor;
    std::uint64_t programChange = 0;  // counts the changes of `program` noticed
    std::uint64_t reportedChange = 0; // the last change whose errors were printed
    std::vector<ContextList> lists;
};
