#pragma once
// One element of a stroke contour, a closed chain of straight line-to points and circular arcs in
// screen pixels.  Elements are pooled: emitting an element (into a PDF path or into a polygon for
// the rasteriser) returns it to its pool and hands back the next one, so a contour is consumed by
// emitting it once.
#include <libart_lgpl/art_vpath.h>

#include <vector>

class CPDFdoc;

class ContourElementVz {
public:
    // Appends the element as polygon points (line-to records) and returns `next`.
    virtual ContourElementVz* emitVpath(std::vector<ArtVpath>& path) = 0;
    // Appends the element to the document's path, starting it when `first`; returns `next`.
    virtual ContourElementVz* emitPdf(CPDFdoc* pdf, bool first) = 0;
    // Returns the element to its pool without emitting it; returns `next`.
    virtual ContourElementVz* discard() = 0;

    ContourElementVz* next = nullptr;

protected:
    ~ContourElementVz() = default; // pooled: never destroyed through this type
};
