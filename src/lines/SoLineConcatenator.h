#pragma once
// Joins the single segments of the current line set into longer polylines wherever segments share
// an end coordinate that no more than two segments use.  Only the index list changes: the
// coordinates and every per-vertex element stay as they were, and segments are recognised by
// shared coordinate indices, not by equal positions.  Polylines of three or more vertices, and
// polylines of one vertex, are copied unchanged.
#include "lines/LineIndexCheck.h"
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"

#include <cstdint>
#include <vector>

class SoLineConcatenator : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineConcatenator);

public:
    static void initClass();
    SoLineConcatenator();

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineConcatenator() override;

private:
    // Appends the joined form of list[0..n) (well formed: see LineIndexCheck) to output.
    void concatenate(const int32_t* list, int32_t n, std::vector<int32_t>& output);

    PublishedLineArray<int32_t> output; // the published index list
    LineIndexCheck checked;

    // Working data of one traversal, kept for the next one's sake.
    std::vector<char> used;             // per index position: still to be written
    std::vector<int32_t> firstPartner;  // per coordinate: other end of its first segment
    std::vector<int32_t> secondPartner; // per coordinate: other end of its second segment
    std::vector<char> joinable;         // per coordinate: no third segment ends there
    std::vector<int32_t> backward;      // the chain built backward, nearest entry first
};
