/*
 * Runs the system's PDF tools through the shell and turns their output into test values.
 * runCommand is the one path to the shell: it merges standard error into the captured text and
 * reports the exit status. quoted makes each path a single shell word. scratchPath names the files
 * pdftoppm and qpdf write, which are read and then removed. pdfOperations splits the content
 * stream that pdfPageContent returns into operators and operands.
 */
#include "PdfTools.h"

#include "TestFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Wraps the path in single quotes; each quote inside becomes '\'' (close, escaped quote, reopen),
// so o'k becomes 'o'\''k'.
std::string quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string scratchPath(const std::string& suffix)
{
    // mkstemp replaces the X's with a unique name and creates the file; it is closed and removed
    // at once, so only the name is kept and the suffix is appended to it.
    char pattern[] = "/tmp/lumetra-pdf-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    std::remove(pattern);
    return std::string(pattern) + suffix;
}

} // namespace

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    // 2>&1 sends error messages into the same output; when popen itself fails, status stays -1 and
    // output stays empty.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    // Reads in 4096-byte chunks until end of file, so the output may be of any length.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code and reports -1, the same as one that never ran.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

::testing::AssertionResult pdfIsValid(const std::string& path)
{
    // Three conditions must all hold: exit status 0, qpdf's all-clear sentence present, and no
    // WARNING anywhere in the output.
    const CommandResult check = runCommand("qpdf --check " + quoted(path));
    if (check.status != 0 ||
        check.output.find("No syntax or stream encoding errors found") == std::string::npos ||
        check.output.find("WARNING") != std::string::npos)
        return ::testing::AssertionFailure() << "qpdf --check:\n" << check.output;
    // Standard output is discarded in the shell, so anything captured is what pdfinfo wrote to
    // standard error, and any message at all counts as a failure.
    const CommandResult info = runCommand("pdfinfo " + quoted(path) + " >/dev/null");
    if (info.status != 0 || !info.output.empty())
        return ::testing::AssertionFailure() << "pdfinfo:\n" << info.output;
    return ::testing::AssertionSuccess();
}

std::map<std::string, std::string> pdfInfo(const std::string& path)
{
    std::map<std::string, std::string> entries;
    std::istringstream lines(runCommand("pdfinfo " + quoted(path)).output);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first colon, so a value may itself hold colons; "Page size:      612 x 792
        // pts" gives the key "Page size" and the value "612 x 792 pts". Lines without a colon are
        // skipped, and a repeated key keeps its last value.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::size_t start = colon + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        entries[line.substr(0, colon)] = line.substr(start);
    }
    return entries;
}

std::uint8_t GreyImage::darkestNear(int x, int y, int radius) const
{
    std::uint8_t darkest = 255;
    // The square is clipped to the picture: with radius 1 at (0, 0) only columns and rows 0 and 1
    // are scanned, and a point far outside leaves the square empty and returns 255.
    for (int j = std::max(0, y - radius); j <= std::min(height - 1, y + radius); ++j)
        for (int i = std::max(0, x - radius); i <= std::min(width - 1, x + radius); ++i)
            darkest = std::min(darkest, at(i, j));
    return darkest;
}

int GreyImage::inkCount(std::uint8_t threshold) const
{
    // Counts only values strictly below the threshold; with the default 128, a pixel of 128 is not
    // ink.
    return int(std::count_if(pixels.begin(), pixels.end(),
                             [threshold](std::uint8_t p) { return p < threshold; }));
}

GreyImage renderPdfPage(const std::string& path, int dpi)
{
    GreyImage image;
    const std::string prefix = scratchPath("");
    // -singlefile makes pdftoppm render just the first page and write it to prefix.pgm with no
    // page number. The file is read and removed before the status is checked.
    const CommandResult run = runCommand("pdftoppm -r " + std::to_string(dpi) +
                                         " -gray -singlefile " + quoted(path) + " " +
                                         quoted(prefix));
    const std::string pgm = readFile(prefix + ".pgm");
    std::remove((prefix + ".pgm").c_str());
    if (run.status != 0) {
        ADD_FAILURE() << "pdftoppm failed:\n" << run.output;
        return image;
    }
    // Binary PGM: "P5", width, height, maximum value, one whitespace byte, then the pixels.
    std::istringstream header(pgm);
    std::string magic;
    int maxValue = 0;
    // Reads the four header fields as whitespace-separated values; maxValue must be 255 so that
    // each pixel is a single byte.
    header >> magic >> image.width >> image.height >> maxValue;
    if (magic != "P5" || image.width <= 0 || image.height <= 0 || maxValue != 255) {
        ADD_FAILURE() << "pdftoppm wrote no 8-bit grey picture";
        return GreyImage();
    }
    // tellg stands just after the maximum value, and the +1 skips the single whitespace byte after
    // it; for the header "P5\n3 2\n255\n", tellg is 10, so the pixels start at 11 and need 6
    // bytes.
    const std::size_t start = std::size_t(header.tellg()) + 1;
    const std::size_t size = std::size_t(image.width) * image.height;
    if (pgm.size() < start + size) {
        ADD_FAILURE() << "pdftoppm's picture is short";
        return GreyImage();
    }
    image.pixels.assign(pgm.begin() + start, pgm.begin() + start + size);
    return image;
}

std::string pdfPageContent(const std::string& path)
{
    const std::string qdf = scratchPath(".pdf");
    // With --qdf and object streams disabled, qpdf writes every stream uncompressed and puts a "%%
    // Contents for page 1" comment before the first page's content.
    const CommandResult run = runCommand("qpdf --qdf --object-streams=disable " + quoted(path) +
                                         " " + quoted(qdf));
    const std::string text = readFile(qdf);
    std::remove(qdf.c_str());
    if (run.status != 0) {
        ADD_FAILURE() << "qpdf --qdf failed:\n" << run.output;
        return "";
    }
    const std::size_t marker = text.find("%% Contents for page 1");
    const std::size_t begin = text.find("stream\n", marker);
    const std::size_t end = text.find("endstream", begin);
    if (marker == std::string::npos || begin == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no content stream for page 1";
        return "";
    }
    // The slice starts after the 7 characters of "stream\n" and ends before "endstream", so any
    // line break before that keyword stays in the result.
    return text.substr(begin + 7, end - begin - 7);
}

// Operands are gathered until a token that is not one; that token becomes an operator carrying
// everything gathered since the previous operator. "1 0 0 RG 10 20 m" gives RG with 1, 0, 0 and m
// with 10, 20. Brackets are separate operands, so TJ after "[(a) 5 (b)]" gets [, (a), 5, (b), ].
// Operands after the last operator are not returned.
std::vector<PdfOperation> pdfOperations(const std::string& content)
{
    std::vector<PdfOperation> ops;
    std::vector<std::string> operands;
    std::size_t i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        // depth counts open parentheses, so nested pairs stay inside the string. A backslash skips
        // the next character, so \( and \) leave the depth unchanged. The loop stops on the
        // closing parenthesis, and ++j then includes it.
        if (c == '(') { // literal string with nesting and escapes
            int depth = 0;
            for (; j < content.size(); ++j) {
                if (content[j] == '\\') {
                    ++j;
                    continue;
                }
                if (content[j] == '(')
                    ++depth;
                if (content[j] == ')' && --depth == 0)
                    break;
            }
            ++j;
        } else if (c == '[' || c == ']') {
            ++j;
        } else {
            // Other tokens end at whitespace, a bracket or an opening parenthesis, so "10(" splits
            // into "10" and a string.
            while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j])) &&
                   content[j] != '[' && content[j] != ']' && content[j] != '(')
                ++j;
        }
        const std::string token = content.substr(i, j - i);
        i = j;
        // Only the first character decides: a sign or a dot counts as the start of a number.
        const bool operand = token[0] == '/' || token[0] == '(' || token[0] == '[' ||
                             token[0] == ']' || std::isdigit(static_cast<unsigned char>(token[0])) ||
                             token[0] == '-' || token[0] == '+' || token[0] == '.';
        if (operand) {
            operands.push_back(token);
        } else {
            ops.push_back({token, operands});
            operands.clear();
        }
    }
    return ops;
}
