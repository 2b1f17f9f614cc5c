#pragma once
// The PDF-writing kit the line output and the PDF snapshot call: a ClibPDF-style C interface over
// an in-memory document (CPDFdoc).  Every call after cpdf_open takes the document handle first
// and does nothing when the handle is null, so callers may use the result of cpdf_open unchecked.
//
// Coordinates: the plot-domain path calls (cpdf_moveto, cpdf_lineto) take inches from the
// lower-left page corner (72 points per inch); the raw path calls take coordinates in the current
// user space, that is after every cpdf_scale and cpdf_translate so far; line widths are in points.
// Path calls build a path that cpdf_stroke or cpdf_fill paints; style calls made while a path is
// under construction take effect for that paint, as they would in PostScript.

class CPDFdoc;
struct CPDFdocLimits; // document size limits; the kit has none, callers pass null

// A new, empty in-memory document.  The first argument is ignored (0 for PDF output).
CPDFdoc* cpdf_open(int mode, const CPDFdocLimits* limits);
// Page content streams are deflate-compressed when on is non-zero (off by default); takes effect
// for the pages started after the call.
void cpdf_enableCompression(CPDFdoc* pdf, int on);
// Prepares the document for its pages.
void cpdf_init(CPDFdoc* pdf);
// Starts a page; pages follow each other in the order they are started.  rotation is a multiple
// of 90 degrees (0: portrait); the boxes are texts of four numbers in points ("0 0 595 842").
// Returns 0, or -1 when a box or the rotation was unusable (the page then gets a default).
int cpdf_pageInit(CPDFdoc* pdf, int pageNumber, int rotation, const char* mediaBox,
                  const char* cropBox);

// Document information entries.
void cpdf_setCreator(CPDFdoc* pdf, const char* text);
void cpdf_setTitle(CPDFdoc* pdf, const char* text);
void cpdf_setSubject(CPDFdoc* pdf, const char* text);
void cpdf_setKeywords(CPDFdoc* pdf, const char* text);

// Line style: join 0 mitred, 1 round, 2 bevel; cap 0 butt, 1 round, 2 square; width in points.
void cpdf_setlinejoin(CPDFdoc* pdf, int join);
void cpdf_setlinecap(CPDFdoc* pdf, int cap);
void cpdf_setlinewidth(CPDFdoc* pdf, float width);
// Stroke colour, components from 0 to 1.
void cpdf_setrgbcolorStroke(CPDFdoc* pdf, float red, float green, float blue);
// Fill colour as a grey from 0 (black) to 1 (white).
void cpdf_setgray(CPDFdoc* pdf, float gray);

// Plot-domain path calls, in inches from the lower-left page corner.
void cpdf_moveto(CPDFdoc* pdf, float x, float y);
void cpdf_lineto(CPDFdoc* pdf, float x, float y);

// Raw path calls, in the current user space.
void cpdf_rawMoveto(CPDFdoc* pdf, float x, float y);
void cpdf_rawLineto(CPDFdoc* pdf, float x, float y);
// Circular arc about (x, y) from startAngle to endAngle (degrees, counter-clockwise from the x
// axis; an end below the start runs clockwise), begun with a move to its first point when
// moveFirst is non-zero and with a line to it otherwise.
void cpdf_rawArc(CPDFdoc* pdf, float x, float y, float radius, float startAngle, float endAngle,
                 int moveFirst);
// A closed circle as its own sub-path.
void cpdf_rawCircle(CPDFdoc* pdf, float x, float y, float radius);

// Each concatenates a matrix to the current transformation, so the call issued later applies
// first to the coordinates that follow.
void cpdf_scale(CPDFdoc* pdf, float sx, float sy);
void cpdf_translate(CPDFdoc* pdf, float tx, float ty);

// Closes the current sub-path.
void cpdf_closepath(CPDFdoc* pdf);
// Strokes, or fills with the nonzero winding rule, the path built so far; both start a new path.
void cpdf_stroke(CPDFdoc* pdf);
void cpdf_fill(CPDFdoc* pdf);

// Completes the document in memory; later drawing calls are ignored.
void cpdf_finalizeAll(CPDFdoc* pdf);
// Writes the completed document (completing it first if needed) to the file.  Returns 0, or -1
// when the file could not be created, written or closed.
int cpdf_savePDFmemoryStreamToFile(CPDFdoc* pdf, const char* fileName);
// Releases the document.
void cpdf_close(CPDFdoc* pdf);
