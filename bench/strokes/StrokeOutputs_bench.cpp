// The snapshot outputs on 20,000 tapered strokes of 32 points each in an 800 x 600 window, beside
// their peers on the same outlines: libharu writing the same filled paths (the same moves, lines
// and Bezier arcs) with and without deflate, cairo's PDF surface filling the same outlines (its
// own arcs, always deflated), and libart's raw chain (path from the polygon,
// intersector with the nonzero rewinding writer, anti-aliased rendering over the whole canvas
// with a plain callback) on the same polygons.  Each benchmark reports the milliseconds of one
// whole picture (document or raster, written to a file) and its bytes; the ratios of the same run
// are printed at the end.  "node" benchmarks are the outputs end to end, from the line set.
//
//   build/bench/strokes/stroke_outputs_bench
#include "LineSetProbe.h"
#include "LineSetSource.h"

#include "kits/cpdflib.h"
#include "mesh/initLibraryClasses.h"
#include "strokes/ContourArcVz.h"
#include "strokes/ContourLineVz.h"
#include "strokes/SoLineOutputPdfVz.h"
#include "strokes/SoLineOutputTgaVz.h"
#include "strokes/SoLineSettingsVz.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <benchmark/benchmark.h>
#ifdef LUMETRA_BENCH_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#endif
#include <hpdf.h>
#include <libart_lgpl/art_svp.h>
#include <libart_lgpl/art_svp_intersect.h>
#include <libart_lgpl/art_svp_render_aa.h>
#include <libart_lgpl/art_svp_vpath.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int width = 800, height = 600;
const int strokeCount = 20000, strokePoints = 32;
const double pi = 3.14159265358979323846;

// One contour element as the output base hands it over (screen pixels, origin at the centre).
struct Element {
    bool arc;
    float x, y;                 // point, or arc centre
    float radius, from, to;     // arcs (radians)
};
typedef std::vector<Element> Contour;

} // namespace

// Records the contours (and discs) of one write instead of drawing them.
class ContourRecorder : public SoLineOutputVz {
    typedef SoLineOutputVz inherited;
    SO_NODE_HEADER(ContourRecorder);

public:
    static void initClass()
    {
        LUMETRA_LINE_NODE_INIT_CLASS(ContourRecorder, SoLineOutputVz,
                                     &ContourRecorder::createInstance);
    }
    ContourRecorder() { SO_NODE_CONSTRUCTOR(ContourRecorder); }
    void fillContour() override
    {
        Contour c;
        for (ContourElementVz* e = contourHead; e;) {
            if (auto* arc = dynamic_cast<ContourArcVz*>(e))
                c.push_back({true, arc->cx, arc->cy, arc->radius, arc->angle0, arc->angle1});
            else if (auto* line = dynamic_cast<ContourLineVz*>(e))
                c.push_back({false, line->x, line->y, 0, 0, 0});
            e = e->discard();
        }
        contourHead = contourTail = nullptr;
        contours.push_back(c);
    }
    void fillCircle(const SbVec2f&, float) override { ++circles; }
    void begin(int, int) override {}
    void end() override {}

    std::vector<Contour> contours;
    int circles = 0;

protected:
    ~ContourRecorder() override = default;
};

SO_NODE_SOURCE(ContourRecorder);

namespace {

// The strokes: smooth random curves of 3-pixel steps, thickness rising from 0.2 to 1 and falling
// again along each.
struct Input {
    LineSetSnapshot lines;
    std::vector<Contour> contours;          // what the outputs draw
    std::vector<std::vector<ArtVpath>> vpaths; // the contours as TGA polygons (pixels, rows down)
    SoSeparator* scene = nullptr;
    SoSeparator* settingsScene = nullptr;

    Input()
    {
        std::mt19937 random(2003);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int s = 0; s < strokeCount; ++s) {
            float x = (unit(random) - 0.5f) * width, y = (unit(random) - 0.5f) * height;
            float heading = unit(random) * float(2 * pi), turn = (unit(random) - 0.5f) * 0.3f;
            for (int i = 0; i < strokePoints; ++i) {
                lines.indices.push_back(int32_t(lines.coords.size()));
                lines.coords.emplace_back(x, y, 0.0f);
                lines.thickness.push_back(
                    0.2f + 0.8f * std::sin(float(pi) * float(i) / float(strokePoints - 1)));
                x += 3.0f * std::cos(heading);
                y += 3.0f * std::sin(heading);
                turn += (unit(random) - 0.5f) * 0.1f;
                heading += turn;
            }
            lines.indices.push_back(-1);
        }
        lines.invalidateCaches = true;

        // Record the outlines once.
        ContourRecorder::initClass();
        ContourRecorder* recorder = new ContourRecorder;
        SoSeparator* root = sceneWith(recorder);
        root->ref();
        recorder->writeRequested = true;
        apply(root);
        contours = std::move(recorder->contours);
        root->unref();
        for (const Contour& c : contours)
            vpaths.push_back(toVpath(c));
    }

    // Camera, line set, settings and the given output.
    SoSeparator* sceneWith(SoNode* output)
    {
        SoSeparator* root = new SoSeparator;
        auto* camera = new SoOrthographicCamera;
        camera->position.setValue(0, 0, 10);
        camera->height = float(height);
        root->addChild(camera);
        root->addChild(newLineSetSource(&lines));
        auto* settings = new SoLineSettingsVz;
        settings->lineWidth = 4.0f;
        settings->maxWidth = 8.0f;
        root->addChild(settings);
        root->addChild(output);
        return root;
    }
    static void apply(SoNode* root)
    {
        std::FILE* saved = stdout; // the timing lines of the outputs stay out of the report
        stdout = std::fopen("/dev/null", "w");
        SoCallbackAction action{SbViewportRegion(width, height)};
        action.apply(root);
        std::fclose(stdout);
        stdout = saved;
    }

    // A contour as the TGA output rasterises it.
    static std::vector<ArtVpath> toVpath(const Contour& c)
    {
        std::vector<ArtVpath> path;
        for (const Element& e : c) {
            if (e.arc) {
                ContourArcVz* arc = ContourArcVz::pool.alloc();
                arc->cx = e.x;
                arc->cy = e.y;
                arc->radius = e.radius;
                arc->angle0 = e.from;
                arc->angle1 = e.to;
                arc->next = nullptr;
                arc->emitVpath(path);
            } else {
                path.push_back({ART_LINETO, e.x, e.y});
            }
        }
        path[0].code = ART_MOVETO;
        for (ArtVpath& p : path) {
            p.x = width / 2.0 + p.x;
            p.y = height / 2.0 - p.y;
        }
        path.push_back({ART_LINETO, path[0].x, path[0].y});
        path.push_back({ART_END, 0, 0});
        return path;
    }
};

Input& input()
{
    static Input data;
    return data;
}

std::string scratch(const char* leaf)
{
    return "/tmp/stroke_outputs_bench_" + std::to_string(getpid()) + "_" + leaf;
}

long long fileBytes(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? (long long)s.st_size : -1;
}

// The page of the PDF snapshot: scale and translation as the output sets them.
const float pageScale = SoLineOutputPdfVz::pageScale(width, height);

// Our PDF kit drawing the recorded contours as the PDF output does.
void BM_OursPdf(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    const std::string path = scratch(compress ? "ours_deflate.pdf" : "ours_plain.pdf");
    const std::vector<Contour>& contours = input().contours;
    for (auto _ : state) {
        CPDFdoc* pdf = cpdf_open(0, nullptr);
        cpdf_enableCompression(pdf, compress ? 1 : 0);
        cpdf_init(pdf);
        char box[64];
        std::snprintf(box, sizeof box, "0 0 %i %i", int(width * pageScale + 0.5f),
                      int(height * pageScale + 0.5f));
        cpdf_pageInit(pdf, 1, 0, box, box);
        cpdf_scale(pdf, pageScale, pageScale);
        cpdf_translate(pdf, width * 0.5f, height * 0.5f);
        for (const Contour& c : contours) {
            bool first = true;
            for (const Element& e : c) {
                if (e.arc)
                    cpdf_rawArc(pdf, e.x, e.y, e.radius, float(e.from * 180 / pi),
                                float(e.to * 180 / pi), first);
                else if (first)
                    cpdf_rawMoveto(pdf, e.x, e.y);
                else
                    cpdf_rawLineto(pdf, e.x, e.y);
                first = false;
            }
            cpdf_closepath(pdf);
            cpdf_setgray(pdf, 0.0f);
            cpdf_fill(pdf);
        }
        cpdf_finalizeAll(pdf);
        cpdf_savePDFmemoryStreamToFile(pdf, path.c_str());
        cpdf_close(pdf);
    }
    state.counters["bytes"] = double(fileBytes(path));
    std::remove(path.c_str());
}

void haruError(HPDF_STATUS error, HPDF_STATUS detail, void*)
{
    std::fprintf(stderr, "libharu error %04X (%u)\n", unsigned(error), unsigned(detail));
}

// Our kit writes the snapshot's pixel coordinates with two decimals at this page scale (0.74
// points per pixel) and draws arc pieces within half that step of their chords as lines.
const double chordTolerance = 0.005;

// libharu drawing the same paths: the moves, lines and the Bezier pieces of the arcs (at most a
// quarter turn each, and pieces flatter than the written precision as lines, as our kit makes
// them).
void BM_HaruPdf(benchmark::State& state)
{
    const bool compress = state.range(0) != 0;
    const std::string path = scratch(compress ? "haru_deflate.pdf" : "haru_plain.pdf");
    const std::vector<Contour>& contours = input().contours;
    for (auto _ : state) {
        HPDF_Doc pdf = HPDF_New(haruError, nullptr);
        HPDF_SetCompressionMode(pdf, compress ? HPDF_COMP_ALL : HPDF_COMP_NONE);
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, HPDF_REAL(int(width * pageScale + 0.5f)));
        HPDF_Page_SetHeight(page, HPDF_REAL(int(height * pageScale + 0.5f)));
        HPDF_Page_Concat(page, pageScale, 0, 0, pageScale, 0, 0);
        HPDF_Page_Concat(page, 1, 0, 0, 1, width * 0.5f, height * 0.5f);
        for (const Contour& c : contours) {
            // libharu takes the colour only outside a path.
            HPDF_Page_SetGrayFill(page, 0);
            bool first = true;
            for (const Element& e : c) {
                if (!e.arc) {
                    if (first)
                        HPDF_Page_MoveTo(page, e.x, e.y);
                    else
                        HPDF_Page_LineTo(page, e.x, e.y);
                    first = false;
                    continue;
                }
                const double sweep = std::max(-2 * pi, std::min(2 * pi, double(e.to - e.from)));
                const double x0 = e.x + e.radius * std::cos(e.from);
                const double y0 = e.y + e.radius * std::sin(e.from);
                if (first)
                    HPDF_Page_MoveTo(page, HPDF_REAL(x0), HPDF_REAL(y0));
                else
                    HPDF_Page_LineTo(page, HPDF_REAL(x0), HPDF_REAL(y0));
                first = false;
                const int pieces = int(std::ceil(std::fabs(sweep) / (pi / 2) - 1e-9));
                if (pieces <= 0)
                    continue;
                const double delta = sweep / pieces;
                const bool flat = e.radius * (1.0 - std::cos(delta / 2.0)) < chordTolerance;
                const double k = 4.0 / 3.0 * std::tan(delta / 4.0) * e.radius;
                double a = e.from;
                for (int i = 0; i < pieces; ++i) {
                    const double b = e.from + sweep * (i + 1) / pieces;
                    const double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(b),
                                 s1 = std::sin(b);
                    a = b;
                    if (flat) {
                        HPDF_Page_LineTo(page, HPDF_REAL(e.x + e.radius * c1),
                                         HPDF_REAL(e.y + e.radius * s1));
                        continue;
                    }
                    HPDF_Page_CurveTo(page, HPDF_REAL(e.x + e.radius * c0 - k * s0),
                                      HPDF_REAL(e.y + e.radius * s0 + k * c0),
                                      HPDF_REAL(e.x + e.radius * c1 + k * s1),
                                      HPDF_REAL(e.y + e.radius * s1 - k * c1),
                                      HPDF_REAL(e.x + e.radius * c1),
                                      HPDF_REAL(e.y + e.radius * s1));
                }
            }
            HPDF_Page_ClosePath(page);
            HPDF_Page_Fill(page);
        }
        HPDF_SaveToFile(pdf, path.c_str());
        HPDF_Free(pdf);
    }
    state.counters["bytes"] = double(fileBytes(path));
    std::remove(path.c_str());
}

#ifdef LUMETRA_BENCH_CAIRO
// cairo's PDF surface filling the same outlines on the same page: black, nonzero, its own arcs
// (cairo_arc starts a contour with a move and otherwise lines to the arc's start, as our arcs do).
// cairo's user space has y pointing down, so the page transformation flips it first.
void BM_CairoPdf(benchmark::State& state)
{
    const std::string path = scratch("cairo.pdf");
    const std::vector<Contour>& contours = input().contours;
    const double pageWidth = int(width * pageScale + 0.5f);
    const double pageHeight = int(height * pageScale + 0.5f);
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), pageWidth, pageHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, 0, pageHeight);
        cairo_scale(cr, pageScale, -pageScale);
        cairo_translate(cr, width * 0.5, height * 0.5);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Contour& c : contours) {
            bool first = true;
            for (const Element& e : c) {
                if (e.arc)
                    cairo_arc(cr, e.x, e.y, e.radius, e.from, e.to);
                else if (first)
                    cairo_move_to(cr, e.x, e.y);
                else
                    cairo_line_to(cr, e.x, e.y);
                first = false;
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
            state.SkipWithError(cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
    }
    state.counters["bytes"] = double(fileBytes(path));
    std::remove(path.c_str());
}
#endif

// Our raster: every recorded polygon into the canvas within its box, then the file.
void BM_OursTga(benchmark::State& state)
{
    const std::string path = scratch("ours.tga");
    const std::vector<std::vector<ArtVpath>>& paths = input().vpaths;
    SoLineOutputTgaVz* tga = new SoLineOutputTgaVz;
    tga->ref();
    tga->fileName = path.c_str();
    for (auto _ : state) {
        tga->begin(width, height);
        for (const std::vector<ArtVpath>& p : paths)
            tga->renderVpath(p);
        tga->end();
    }
    tga->unref();
    state.counters["bytes"] = double(fileBytes(path));
    std::remove(path.c_str());
}

// libart's raw chain over the whole canvas with a plain callback that blends the runs.
struct PlainSpan {
    std::uint8_t* row;
};
void plainCallback(void* data, int, int start, ArtSVPRenderAAStep* steps, int n)
{
    PlainSpan& s = *static_cast<PlainSpan*>(data);
    int coverage = start, x = 0;
    for (int k = 0; k <= n; ++k) {
        const int end = k < n ? steps[k].x : width;
        const int cov = coverage >> 16;
        if (cov > 0)
            for (int i = x; i < end; ++i)
                s.row[i] = std::uint8_t(s.row[i] * (255 - cov) / 255);
        if (k < n)
            coverage += steps[k].delta;
        x = end;
    }
    s.row += width;
}

void BM_LibartRaw(benchmark::State& state)
{
    const std::string path = scratch("libart.tga");
    const std::vector<std::vector<ArtVpath>>& paths = input().vpaths;
    std::vector<std::uint8_t> canvas(std::size_t(width) * height);
    for (auto _ : state) {
        std::memset(canvas.data(), 255, canvas.size());
        for (const std::vector<ArtVpath>& p : paths) {
            ArtSVP* svp = art_svp_from_vpath(const_cast<ArtVpath*>(p.data()));
            ArtSvpWriter* writer = art_svp_writer_rewind_new(ART_WIND_RULE_NONZERO);
            art_svp_intersector(svp, writer);
            ArtSVP* filled = art_svp_writer_rewind_reap(writer);
            PlainSpan span{canvas.data()};
            art_svp_render_aa(filled, 0, 0, width, height, plainCallback, &span);
            art_svp_free(filled);
            art_svp_free(svp);
        }
        std::uint8_t header[18];
        SoLineOutputTgaVz::header(width, height, header);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(header, 1, 18, out);
        std::fwrite(canvas.data(), 1, canvas.size(), out);
        std::fclose(out);
    }
    state.counters["bytes"] = double(fileBytes(path));
    std::remove(path.c_str());
}

// The outputs end to end: one callback traversal from the line set to the file.
void BM_Node(benchmark::State& state)
{
    const bool pdf = state.range(0) == 0;
    const std::string path = scratch(pdf ? "node.pdf" : "node.tga");
    SoLineOutputVz* output = pdf ? static_cast<SoLineOutputVz*>(new SoLineOutputPdfVz)
                                 : static_cast<SoLineOutputVz*>(new SoLineOutputTgaVz);
    SoSeparator* root = input().sceneWith(output);
    root->ref();
    output->fileName = path.c_str();
    for (auto _ : state) {
        output->writeRequested = true;
        Input::apply(root);
    }
    root->unref();
    state.counters["bytes"] = double(fileBytes(path));
    std::remove(path.c_str());
}

BENCHMARK(BM_OursPdf)->Arg(1)->Arg(0)->ArgName("deflate")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_HaruPdf)->Arg(1)->Arg(0)->ArgName("deflate")->Unit(benchmark::kMillisecond)->Repetitions(3);
#ifdef LUMETRA_BENCH_CAIRO
BENCHMARK(BM_CairoPdf)->Unit(benchmark::kMillisecond)->Repetitions(3);
#endif
BENCHMARK(BM_OursTga)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LibartRaw)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Node)->Arg(0)->Arg(1)->ArgName("tga")->Unit(benchmark::kMillisecond)->Repetitions(3);

// Keeps the fastest real time of every benchmark (over its repetitions) for the ratios: the
// machine may be busy with other work, which only ever slows a run down.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> ms, bytes;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.benchmark_name();
            const std::size_t repeats = name.find("/repeats:");
            if (repeats != std::string::npos)
                name.erase(repeats);
            const double t = run.GetAdjustedRealTime();
            const auto counter = run.counters.find("bytes");
            if (counter != run.counters.end())
                bytes[name] = counter->second;
            if (!ms.count(name) || t < ms[name])
                ms[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    const Input& in = input();
    std::printf("%d strokes of %d points: %zu contours\n", strokeCount, strokePoints,
                in.contours.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const char* ours, const char* peer, double target) {
        if (!reporter.ms.count(ours) || !reporter.ms.count(peer))
            return;
        const double r = reporter.ms[ours] / reporter.ms[peer];
        if (target > 0)
            std::printf("%-44s %.2f (target <= %.2f)\n", what, r, target);
        else
            std::printf("%-44s %.2f\n", what, r);
    };
    ratio("PDF deflate, ours / libharu deflate:", "BM_OursPdf/deflate:1", "BM_HaruPdf/deflate:1",
          1.0);
    ratio("PDF plain, ours / libharu plain:", "BM_OursPdf/deflate:0", "BM_HaruPdf/deflate:0", 1.0);
    ratio("PDF deflate, ours / cairo:", "BM_OursPdf/deflate:1", "BM_CairoPdf", 0.0);
    auto sizeRatio = [&](const char* what, const char* ours, const char* peer, double target) {
        if (!reporter.bytes.count(ours) || !reporter.bytes.count(peer) || reporter.bytes[peer] <= 0)
            return;
        std::printf("%-44s %.2f (target <= %.2f; %.0f / %.0f bytes)\n", what,
                    reporter.bytes[ours] / reporter.bytes[peer], target, reporter.bytes[ours],
                    reporter.bytes[peer]);
    };
    sizeRatio("PDF bytes, ours deflate / cairo:", "BM_OursPdf/deflate:1", "BM_CairoPdf", 1.0);
    sizeRatio("PDF bytes, ours deflate / libharu deflate:", "BM_OursPdf/deflate:1",
              "BM_HaruPdf/deflate:1", 1.0);
    sizeRatio("PDF bytes, ours plain / libharu plain:", "BM_OursPdf/deflate:0",
              "BM_HaruPdf/deflate:0", 1.0);
    ratio("TGA, ours / libart raw chain:", "BM_OursTga", "BM_LibartRaw", 1.5);
    ratio("TGA node end to end / libart raw chain:", "BM_Node/tga:1", "BM_LibartRaw", 1.5);
    return 0;
}
