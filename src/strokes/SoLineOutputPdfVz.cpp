/*
  SoLineOutputPdfVz: the stroke picture as a one-page PDF of filled paths.

  FILE FORMAT/DEFAULTS:
    SoLineOutputPdfVz {
        modifyMethod PIXEL_BASED
    }

  modifyMethod: inherited, not used.  Not fields: fileName, writeRequested (see SoLineOutputVz).

  The page box is "0 0 w h" with the window scaled by s: a window no wider than 1.4151261 times
  its height fits 595 x 842 points (s = min(595 / width, 842 / height)), a wider one 842 x 595.
  Window point (x, y), origin at its centre, lands at (s (x + width / 2), s (y + height / 2)).
  Creator "Tavren Strakel", title "PDF Screenshot", empty keywords; page streams compressed;
  contours and discs filled black with the nonzero rule.  A file that cannot be written prints
  "couldn't write PDF!".
*/
#include "strokes/SoLineOutputPdfVz.h"

#include "base/support/Warning.h"
#include "kits/cpdflib.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "strokes/ContourElementVz.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// 842 / 595 in single precision: the widest picture that fits the portrait frame.
const float portraitLimit = 1.4151261f;

} // namespace

SO_NODE_SOURCE(SoLineOutputPdfVz);

void SoLineOutputPdfVz::initClass()
{
    LUMETRA_LINE_NODE_INIT_CLASS(SoLineOutputPdfVz, SoLineOutputVz,
                                 &SoLineOutputPdfVz::createInstance);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
}

SoLineOutputPdfVz::SoLineOutputPdfVz()
{
    SO_NODE_CONSTRUCTOR(SoLineOutputPdfVz);
}

SoLineOutputPdfVz::~SoLineOutputPdfVz()
{
    if (pdfHandle)
        cpdf_close(pdfHandle);
}

float SoLineOutputPdfVz::pageScale(int width, int height)
{
    const float w = float(std::max(width, 1)), h = float(std::max(height, 1));
    const double ratio = double(w) / double(h);
    if (ratio <= double(portraitLimit))
        return std::min(595.0f / w, 842.0f / h);
    return std::min(842.0f / w, 595.0f / h);
}

void SoLineOutputPdfVz::begin(int width, int height)
{
    if (pdfHandle)
        cpdf_close(pdfHandle);
    pdfHandle = cpdf_open(0, nullptr);
    cpdf_enableCompression(pdfHandle, 1);
    cpdf_init(pdfHandle);

    const float s = pageScale(width, height);
    char box[64];
    std::snprintf(box, sizeof box, "0 0 %i %i", int(float(width) * s + 0.5f),
                  int(float(height) * s + 0.5f));
    cpdf_pageInit(pdfHandle, 1, 0, box, box);
    cpdf_setCreator(pdfHandle, "Tavren Strakel");
    cpdf_setTitle(pdfHandle, "PDF Screenshot");
    cpdf_setKeywords(pdfHandle, "");
    // Scale, then move the window centre to the middle of the page (applied first).
    cpdf_scale(pdfHandle, s, s);
    cpdf_translate(pdfHandle, float(width) * 0.5f, float(height) * 0.5f);
}

void SoLineOutputPdfVz::fillContour()
{
    if (!pdfHandle) {
        discardContour();
        return;
    }
    if (!contourHead)
        return;
    bool first = true;
    for (ContourElementVz* e = contourHead; e; first = false)
        e = e->emitPdf(pdfHandle, first);
    contourHead = contourTail = nullptr;
    cpdf_closepath(pdfHandle);
    cpdf_setgray(pdfHandle, 0.0f);
    cpdf_fill(pdfHandle);
}

void SoLineOutputPdfVz::fillCircle(const SbVec2f& centre, float radius)
{
    if (!pdfHandle)
        return;
    cpdf_rawCircle(pdfHandle, centre[0], centre[1], radius);
    cpdf_setgray(pdfHandle, 0.0f);
    cpdf_fill(pdfHandle);
}

void SoLineOutputPdfVz::end()
{
    if (!pdfHandle)
        return;
    cpdf_finalizeAll(pdfHandle);
    const std::string name = fileName.getValue().getString();
    written = cpdf_savePDFmemoryStreamToFile(pdfHandle, name.c_str()) == 0;
    if (!written)
        warn(nullptr, "couldn't write PDF!");
    cpdf_close(pdfHandle);
    pdfHandle = nullptr;
}
