#include "runMeshwend.h"

#include "HeModel.h"
#include "Load3ds.h"
#include "MeshwendError.h"
#include "buildStrips.h"
#include "weldPoints.h"
#include "writeInventor.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

const char* const outputError = "Meshwend(846): error: output couldnot be written\n";

} // namespace

int runMeshwend(int argc, const char* const* argv)
{
    if (argc != 3) {
        std::printf("%s - convert 3ds files to striped inventor ascii 2.1\n"
                    "usage: Meshwend <input.3ds> <output.iv>\n",
                    "Meshwend 0.1a");
        return 0;
    }
    try {
        // The reader keeps the model's address only while it reads; the model may be replaced
        // once it has been read.
        auto model = std::make_unique<HeModel>();
        Load3ds reader(argv[1], model.get());
        if (model->lastTriangleIndex < 0) {
            std::printf("empty model. no output written\n");
            return 0;
        }

        // Points doubled by the file (along the cuts between objects, or one set per triangle) are
        // joined where the surface allows it.
        const int32_t joined = weldPoints(model);
        if (joined > 0)
            std::printf("joined %d duplicate points\n", joined);

        // The output is created only once the whole input was read and validated.
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out) {
            std::fputs(outputError, stdout);
            return 1;
        }
        const std::vector<int32_t> indices = buildStrips(*model);
        bool written = writeInventor(out, *model, indices);
        // Buffered output fails only here on a full disk: check the flush and the close too.
        if (std::fflush(out) != 0)
            written = false;
        if (std::fclose(out) != 0)
            written = false;
        if (!written) {
            std::fputs(outputError, stdout);
            return 1;
        }
        return 0;
    } catch (const MeshwendError& error) {
        std::fputs(error.what(), stdout);
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("Meshwend: out of memory", stdout);
        return 1;
    }
}
