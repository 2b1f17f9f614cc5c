/*
 * Emits the Inventor text in one pass: a fixed header with shape hints and material, the
 * coordinates, then the strip ids. Every fprintf result passes through check, so a negative return
 * is recorded without stopping output.
 */
#include "writeInventor.h"

#include "HeModel.h"

bool writeInventor(std::FILE* out, const HeModel& model, const std::vector<int32_t>& indices)
{
    bool failed = false;
    auto check = [&failed](int result) {
        if (result < 0)
            failed = true;
    };

    check(std::fprintf(out,
                       "#Inventor V2.1 ascii\n#%s\n\nSeparator {\n\tShapeHints {\n"
                       "\t\tvertexOrdering\tCOUNTERCLOCKWISE\n\t\tshapeType\tSOLID\n"
                       "\t\tfaceType\tCONVEX\n\t}\n\tMaterial {\n\t\tdiffuseColor\t0.3451 0.3451 0.8824\n"
                       "\t}\n\tCoordinate3 {\n\tpoint [\n",
                       "Meshwend v0.1a"));

    // Every vertex, also those no triangle uses.
    const std::size_t vertexCount = model.vertices.size();
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const float* p = model.vertices[i]->position;
        // The last point ends with ']' instead of a comma, which closes the point list.
        check(std::fprintf(out, "\t\t%f %f %f%c\n", p[0], p[1], p[2], i + 1 < vertexCount ? ',' : ']'));
    }

    check(std::fprintf(out, "\t}\n\tMaterialBinding {\n\t\tvalue\tOVERALL\n\t}\n"
                            "\tIndexedTriangleStripSet {\n\tcoordIndex [\n"));

    // Eight ids a line; the last line holds the remaining one to eight and closes the list.
    const int32_t* id = indices.data();
    std::size_t left = indices.size();
    // With 20 ids, two full lines of eight leave 4 for the closing line; with exactly 8, the loop
    // is skipped and all eight close the list.
    while (left > 8) {
        check(std::fprintf(out, "\t\t%i, %i, %i, %i, %i, %i, %i, %i%c\n", id[0], id[1], id[2], id[3],
                           id[4], id[5], id[6], id[7], ','));
        id += 8;
        left -= 8;
    }
    check(std::fprintf(out, "\t\t"));
    for (std::size_t i = 0; i < left; ++i)
        check(std::fprintf(out, "%i%s", id[i], i + 1 < left ? ", " : " ]\n"));

    check(std::fprintf(out, "\t}\n}"));
    return !failed;
}
