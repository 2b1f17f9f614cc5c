#pragma once
// The outline elements of one cap or join of a solid stroke piece, in the order they are made,
// all on that cap's or join's own disc.  The outline is a closed chain built from both ends:
// elements of the right boundary are appended at its end, elements of the left boundary
// prepended at its front, so that the chain runs backwards along the left side, around the start
// cap, forwards along the right side and around the end cap.  The users (the stroke shape's
// tessellation, the stroke outputs' contours) read the elements; the geometry never calls them.
#include <Inventor/SbVec2f.h>

#include <cassert>

enum OutlineSide {
    OUTLINE_LEFT,  // prepended to the chain
    OUTLINE_RIGHT, // appended to the chain
};

class StrokeOutlineElements {
public:
    struct Element {
        OutlineSide side;
        bool isArc;
        // A point: the disc's centre moved by offset (screen pixels).
        SbVec2f offset;
        // An arc of the disc's circle counter-clockwise from angle `from` to angle `to`
        // (radians), as the chain reads it from front to end (`to` is raised by whole turns
        // while it lies below `from`).
        float from, to;
    };

    // The most elements a cap or a join makes.
    static constexpr int capacity = 4;

    void point(OutlineSide side, const SbVec2f& offset)
    {
        add(Element{side, false, offset, 0.0f, 0.0f});
    }
    void arc(OutlineSide side, float from, float to)
    {
        add(Element{side, true, SbVec2f(0.0f, 0.0f), from, to});
    }

    int size() const { return count; }
    const Element& operator[](int i) const { return elements[i]; }
    const Element* begin() const { return elements; }
    const Element* end() const { return elements + count; }

private:
    void add(const Element& element)
    {
        assert(count < capacity);
        elements[count++] = element;
    }

    Element elements[capacity];
    int count = 0;
};
