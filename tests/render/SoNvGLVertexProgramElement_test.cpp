// The vertex-program element's cache matching: by value, never across element types, and a
// match copy that carries the value and the node id.
#include "render/SoNvGLVertexProgramElement.h"
#include "render/SoRegisterCombinersElement.h"

#include <gtest/gtest.h>

namespace {

// The element is made through its type, initialised without a state and given its value directly;
// the caller owns it and must delete it.
SoNvGLVertexProgramElement* newElement(int32_t value)
{
    auto* element = static_cast<SoNvGLVertexProgramElement*>(
        SoNvGLVertexProgramElement::getClassTypeId().createInstance());
    element->init(nullptr);
    element->value = value;
    return element;
}

} // namespace

TEST(SoNvGLVertexProgramElement, MatchesEqualValuesOfItsOwnType)
{
    SoNvGLVertexProgramElement* a = newElement(3);
    SoNvGLVertexProgramElement* b = newElement(3);
    SoNvGLVertexProgramElement* c = newElement(4);
    // An element of a different type, to show that matching never crosses types.
    auto* other = static_cast<SoElement*>(SoRegisterCombinersElement::getClassTypeId().createInstance());
    other->init(nullptr);

    EXPECT_TRUE(a->matches(a));
    EXPECT_TRUE(a->matches(b));
    EXPECT_FALSE(a->matches(c));
    EXPECT_FALSE(a->matches(other)) << "another element type";
    // Setting 9 and then calling init shows that init resets the value; 4 is restored so c has its
    // earlier value again.
    c->value = 9;
    c->init(nullptr);
    EXPECT_EQ(c->value, 0) << "init starts at 0";
    c->value = 4;

    // The copy is a new element of the same type carrying c's value 4 and node id, so it matches c
    // and not a, whose value is 3.
    SoElement* copy = c->copyMatchInfo();
    ASSERT_EQ(copy->getTypeId(), SoNvGLVertexProgramElement::getClassTypeId());
    EXPECT_EQ(static_cast<SoNvGLVertexProgramElement*>(copy)->value, 4);
    EXPECT_EQ(static_cast<SoNvGLVertexProgramElement*>(copy)->getNodeId(), c->getNodeId());
    EXPECT_TRUE(copy->matches(c));
    EXPECT_FALSE(copy->matches(a));

    // All five elements made here, the copy included, are deleted here.
    for (SoElement* e : {static_cast<SoElement*>(a), static_cast<SoElement*>(b),
                         static_cast<SoElement*>(c), other, copy})
        delete e;
}
