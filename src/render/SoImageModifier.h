#pragma once
// Common base of the nodes that compute an image from other images during GL render traversals:
// output from input and the subclass's further image fields.  The images are ordinary SoSFImage
// fields, rows of 3-byte RGB pixels from the bottom row up, so a scene file sets them or
// connects them to another node's image.
//
// A field sensor of priority 0 on input (subclasses add more on their own source images) marks
// the node dirty as soon as the field changes, also while a scene file is read; a subclass that
// recomputes only on changes looks at dirty in its GL render and clears it.  The base node itself
// does nothing in any traversal.
#include <Inventor/fields/SoSFImage.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <memory>

class ImageValue;
class SoFieldSensor;
class SoSensor;

class SoImageModifier : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoImageModifier);

public:
    static void initClass();
    SoImageModifier();

    SoSFImage input;
    SoSFImage output; // written by the subclasses

    // 1 after construction and after every change of a sensed field; cleared by the subclasses
    // that recompute only on changes.
    int dirty = 1;

    // The sensors' callback: prints "modifier: input changed CB!\n" and sets dirty.
    static void inputChangedCB(void* node, SoSensor* sensor);

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoImageModifier() override;

    // A sensor on one of the node's fields that calls inputChangedCB at once.
    std::unique_ptr<SoFieldSensor> senseChanges(SoField* field);

    // True when image is a 3-component image or the empty one; otherwise prints the line
    // "<where>: <field> is WxHxC, not an RGB image; output left as it was".
    static bool checkRgb(const char* where, const char* field, const ImageValue& image);
    // True when image has the size of input; otherwise prints the line
    // "<where>: <field> is WxHxC, input is WxHxC; output left as it was".
    static bool checkSameSize(const char* where, const char* field, const ImageValue& image,
                              const ImageValue& inputImage);

private:
    std::unique_ptr<SoFieldSensor> inputSensor;
};
