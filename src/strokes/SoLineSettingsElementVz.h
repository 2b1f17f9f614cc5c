#pragma once
// Carries the current line settings (LineSettings) through the traversal state; `get` returns
// null when the state has none.  A pointer element (SoPointerElement): the line settings node
// owns the record.
#include "mesh/SoPointerElement.h"

class LineSettings;

class SoLineSettingsElementVz : public SoPointerElementOf<const LineSettings> {
    typedef SoPointerElementOf<const LineSettings> inherited;
    SO_ELEMENT_HEADER(SoLineSettingsElementVz);

public:
    static void initClass();
    LUMETRA_POINTER_ELEMENT_ACCESS(SoLineSettingsElementVz)

protected:
    ~SoLineSettingsElementVz() override;
};
