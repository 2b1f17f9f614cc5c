#pragma once
// Checks of written PDF files with the system's PDF tools: qpdf and pdfinfo for validity,
// pdfinfo for the information entries and page size, pdftoppm for the rendered page, qpdf for the
// decoded page content.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CommandResult {
    int status = -1;    // exit status, -1 when the command could not run
    std::string output; // standard output and error
};
CommandResult runCommand(const std::string& command);

// Success when `qpdf --check` finds no error or warning and pdfinfo reads the file silently.
::testing::AssertionResult pdfIsValid(const std::string& path);

// pdfinfo's "Key: value" lines ("Title", "Creator", "Page size", ...).
std::map<std::string, std::string> pdfInfo(const std::string& path);

// A grey picture, rows from the top down; 255 is white.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    // Darkest value in the square of the given radius about (x, y), clipped to the picture.
    std::uint8_t darkestNear(int x, int y, int radius) const;
    // Number of pixels darker than the threshold.
    int inkCount(std::uint8_t threshold = 128) const;
};
// The first page rendered by pdftoppm at the given resolution (72: one pixel per point).
GreyImage renderPdfPage(const std::string& path, int dpi = 72);

// The decoded content stream of the first page, as qpdf writes it in its QDF form.
std::string pdfPageContent(const std::string& path);

// The operators of a content stream in order (tokens that are not numbers, names, strings or
// arrays), each with the operands before it.
struct PdfOperation {
    std::string op;
    std::vector<std::string> operands;
};
std::vector<PdfOperation> pdfOperations(const std::string& content);
