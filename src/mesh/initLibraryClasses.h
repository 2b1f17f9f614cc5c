#pragma once

// Registers every library node, element, engine and action class with the Inventor type system.
// Each class registers only while its type is still the bad type, so calling this again is harmless.
void initLibraryClasses();
