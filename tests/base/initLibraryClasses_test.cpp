/*
 * Checks that a second initLibraryClasses call registers no new Inventor types, comparing type
 * counts taken before and after the call.
 */
#include "mesh/initLibraryClasses.h"

#include <Inventor/SoType.h>
#include <Inventor/actions/SoAction.h>
#include <Inventor/elements/SoElement.h>
#include <Inventor/engines/SoEngine.h>
#include <Inventor/lists/SoTypeList.h>
#include <Inventor/nodes/SoNode.h>

#include <gtest/gtest.h>

namespace {

// Sums the types derived from the node, element, action and engine base classes, all gathered into
// the one list.
int registeredTypes()
{
    SoTypeList all;
    return SoType::getAllDerivedFrom(SoNode::getClassTypeId(), all) +
           SoType::getAllDerivedFrom(SoElement::getClassTypeId(), all) +
           SoType::getAllDerivedFrom(SoAction::getClassTypeId(), all) +
           SoType::getAllDerivedFrom(SoEngine::getClassTypeId(), all);
}

} // namespace

TEST(InitLibraryClasses, SecondCallRegistersNothing)
{
    initLibraryClasses(); // the test main called it once already
    const int before = registeredTypes();
    // The overall count also catches types registered outside those four hierarchies.
    const int typesBefore = SoType::getNumTypes();
    initLibraryClasses();
    EXPECT_EQ(registeredTypes(), before);
    EXPECT_EQ(SoType::getNumTypes(), typesBefore);
}
