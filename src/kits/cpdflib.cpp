/*
 * Implements the C interface by forwarding each call to the CPDFdoc behind the handle, with a null
 * check first, so a null handle makes every call a no-op and the int-returning ones return -1.
 * Plot-domain path calls scale inch coordinates by 72 into points, while raw path calls pass
 * coordinates through unchanged. cpdf_scale and cpdf_translate each build a matrix that differs
 * from the identity only in its scale or translation entries and concatenate it. Boolean results
 * from the document become 0 for success and -1 for failure.
 */
#include "kits/cpdflib.h"

#include "kits/CPDFdoc.h"

namespace {

// Plot-domain units per point: the kit's default domain is one unit per inch.
const double pointsPerInch = 72.0;

} // namespace

// Both arguments are ignored. The caller owns the returned document until it passes it to
// cpdf_close.
CPDFdoc* cpdf_open(int, const CPDFdocLimits*)
{
    return new CPDFdoc;
}

void cpdf_enableCompression(CPDFdoc* pdf, int on)
{
    if (pdf)
        pdf->setCompression(on != 0);
}

// Has no effect; pages can be started without it.
void cpdf_init(CPDFdoc*) {}

// The page number is ignored, so page order is the order of the calls.
int cpdf_pageInit(CPDFdoc* pdf, int, int rotation, const char* mediaBox, const char* cropBox)
{
    if (!pdf)
        return -1;
    return pdf->startPage(rotation, mediaBox, cropBox) ? 0 : -1;
}

void cpdf_setCreator(CPDFdoc* pdf, const char* text)
{
    if (pdf)
        pdf->setInfo(CPDFdoc::CREATOR, text);
}

void cpdf_setTitle(CPDFdoc* pdf, const char* text)
{
    if (pdf)
        pdf->setInfo(CPDFdoc::TITLE, text);
}

void cpdf_setSubject(CPDFdoc* pdf, const char* text)
{
    if (pdf)
        pdf->setInfo(CPDFdoc::SUBJECT, text);
}

void cpdf_setKeywords(CPDFdoc* pdf, const char* text)
{
    if (pdf)
        pdf->setInfo(CPDFdoc::KEYWORDS, text);
}

void cpdf_setlinejoin(CPDFdoc* pdf, int join)
{
    if (pdf)
        pdf->setLineJoin(join);
}

void cpdf_setlinecap(CPDFdoc* pdf, int cap)
{
    if (pdf)
        pdf->setLineCap(cap);
}

void cpdf_setlinewidth(CPDFdoc* pdf, float width)
{
    if (pdf)
        pdf->setLineWidth(width);
}

void cpdf_setrgbcolorStroke(CPDFdoc* pdf, float red, float green, float blue)
{
    if (pdf)
        pdf->setStrokeRgb(red, green, blue);
}

void cpdf_setgray(CPDFdoc* pdf, float gray)
{
    if (pdf)
        pdf->setFillGray(gray);
}

// Inches become points, so (1.5, 2) reaches moveTo as (108, 144) before any transformation
// applies.
void cpdf_moveto(CPDFdoc* pdf, float x, float y)
{
    if (pdf)
        pdf->moveTo(x * pointsPerInch, y * pointsPerInch);
}

void cpdf_lineto(CPDFdoc* pdf, float x, float y)
{
    if (pdf)
        pdf->lineTo(x * pointsPerInch, y * pointsPerInch);
}

// No unit scaling here, unlike cpdf_moveto.
void cpdf_rawMoveto(CPDFdoc* pdf, float x, float y)
{
    if (pdf)
        pdf->moveTo(x, y);
}

void cpdf_rawLineto(CPDFdoc* pdf, float x, float y)
{
    if (pdf)
        pdf->lineTo(x, y);
}

void cpdf_rawArc(CPDFdoc* pdf, float x, float y, float radius, float startAngle, float endAngle,
                 int moveFirst)
{
    if (pdf)
        pdf->arc(x, y, radius, startAngle, endAngle, moveFirst != 0);
}

void cpdf_rawCircle(CPDFdoc* pdf, float x, float y, float radius)
{
    if (pdf)
        pdf->circle(x, y, radius);
}

void cpdf_scale(CPDFdoc* pdf, float sx, float sy)
{
    if (!pdf)
        return;
    // A default Matrix is the identity, so only a and d are set. With sx = 2 and sy = 3, a later
    // point (1, 1) lands at (2, 3).
    CPDFdoc::Matrix m;
    m.a = sx;
    m.d = sy;
    pdf->concat(m);
}

void cpdf_translate(CPDFdoc* pdf, float tx, float ty)
{
    if (!pdf)
        return;
    // In the row-vector form, translation sits in e and f, the bottom row.
    CPDFdoc::Matrix m;
    m.e = tx;
    m.f = ty;
    pdf->concat(m);
}

void cpdf_closepath(CPDFdoc* pdf)
{
    if (pdf)
        pdf->closePath();
}

void cpdf_stroke(CPDFdoc* pdf)
{
    if (pdf)
        pdf->stroke();
}

void cpdf_fill(CPDFdoc* pdf)
{
    if (pdf)
        pdf->fill();
}

void cpdf_finalizeAll(CPDFdoc* pdf)
{
    if (pdf)
        pdf->finalize();
}

int cpdf_savePDFmemoryStreamToFile(CPDFdoc* pdf, const char* fileName)
{
    if (!pdf)
        return -1;
    return pdf->save(fileName) ? 0 : -1;
}

// Deleting a null pointer is a no-op, so no check is needed.
void cpdf_close(CPDFdoc* pdf)
{
    delete pdf;
}
