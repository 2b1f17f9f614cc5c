// Writes a torus of 2 x around x along triangles as an Inventor file, the way the converter
// writes its models: the converter's half-edge model, its greedy strips and its writer.
//   strakel_torus_writer FILE AROUND ALONG
#include "HeModel.h"
#include "MeshwendError.h"
#include "buildStrips.h"
#include "writeInventor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Places around x along points on a torus with radii 2 and 0.5, joins each grid cell into two
// triangles, finalizes the half-edge model, builds strips from it and writes them to FILE. Bad
// arguments exit with 2; a file or thrown error exits with 1.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE AROUND ALONG\n", argv[0]);
        return 2;
    }
    // atoi yields 0 for non-numeric text, so such arguments fail the check below.
    const int around = std::atoi(argv[2]), along = std::atoi(argv[3]);
    if (around < 3 || along < 3) {
        std::fprintf(stderr, "AROUND and ALONG must be at least 3\n");
        return 2;
    }
    try {
        HeModel model;
        const double R = 2.0, r = 0.5;
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < along; ++j) {
                const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / along;
                const float p[3] = {float((R + r * std::cos(v)) * std::cos(u)),
                                    float((R + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v))};
                // Point ids run i * along + j, the same numbering that id() computes below.
                model.add(p, i * along + j);
            }
        // The modulo wraps the last row and column back to zero and closes the torus; with around
        // 1000, id(1000, j) equals id(0, j).
        auto id = [&](int i, int j) { return (i % around) * along + j % along; };
        int32_t t = 0;
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < along; ++j) {
                model.add(id(i, j), id(i + 1, j), id(i + 1, j + 1), t++);
                model.add(id(i, j), id(i + 1, j + 1), id(i, j + 1), t++);
            }
        model.finalize();
        const std::vector<int32_t> strips = buildStrips(model);
        std::FILE* out = std::fopen(argv[1], "w");
        if (!out) {
            std::perror(argv[1]);
            return 1;
        }
        const bool written = writeInventor(out, model, strips);
        // Exits with 1 if either the write or the close failed.
        return std::fclose(out) == 0 && written ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
