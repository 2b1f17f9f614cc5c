/*
 * Emits a pooled line-to point, as a polygon record or as a PDF move or line, then returns it to
 * its pool and hands back the next element.
 */
#include "strokes/ContourLineVz.h"

#include "kits/cpdflib.h"

MemoryPool<ContourLineVz> ContourLineVz::pool("ContourLineVz::pool");

ContourElementVz* ContourLineVz::emitVpath(std::vector<ArtVpath>& path)
{
    path.push_back({ART_LINETO, double(x), double(y)});
    return discard();
}

ContourElementVz* ContourLineVz::emitPdf(CPDFdoc* pdf, bool first)
{
    if (first)
        cpdf_rawMoveto(pdf, x, y);
    else
        cpdf_rawLineto(pdf, x, y);
    return discard();
}

ContourElementVz* ContourLineVz::discard()
{
    ContourElementVz* following = next;
    pool.release(this);
    return following;
}
