/*
  SoWingedEdgeOutput: writes the current winged-edge mesh to a text file once per request.

  FILE FORMAT/DEFAULTS:
    SoWingedEdgeOutput {
        filename ""
    }

  An empty filename writes "output.wrl", whichever format was requested (VRML 2.0 or
  Inventor 2.1).  Not a field: written, set by every write when the whole file was written and
  closed.
*/
#include "mesh/SoWingedEdgeOutput.h"

#include "base/support/Warning.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/support/Warning.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

SO_NODE_SOURCE(SoWingedEdgeOutput);

namespace {

void warn(const std::string& message)
{
    ::warn("SoWingedEdgeOutput::doAction", "%s", message.c_str());
}

// Switches the calling thread to the C numeric locale while it lives, so "%f" writes a point.
class CNumericLocale {
public:
    CNumericLocale()
    {
        c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        if (c)
            previous = uselocale(c);
    }
    ~CNumericLocale()
    {
        if (c) {
            uselocale(previous);
            freelocale(c);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t c = locale_t(0);
    locale_t previous = locale_t(0);
};

bool isFinite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// What of an object goes into the file: a number that is not finite would make the file
// unreadable, so a vertex whose position is not finite is left out with every face using it, and
// a normal that is not finite is written as 0 0 0.  Ids are the vertices' list positions (the
// mesh is renumbered first); the written ones are renumbered past the vertices left out.
struct WrittenObject {
    explicit WrittenObject(const SbWEObject& object)
    {
        std::vector<SbWEVertex*> ring;
        id.reserve(object.vertices.size());
        for (const SbWEVertex& v : object.vertices) {
            const bool keep = isFinite(v.position);
            id.push_back(keep ? points++ : -1);
            if (keep && !isFinite(v.normal))
                ++badNormals;
        }
        for (const SbWEFace& f : object.faces) {
            f.ringWalk(ring);
            for (const SbWEVertex* v : ring)
                if (!written(v)) {
                    ++droppedFaces;
                    break;
                }
        }
    }

    bool written(const SbWEVertex* v) const
    {
        return v->id >= 0 && std::size_t(v->id) < id.size() && id[std::size_t(v->id)] >= 0;
    }

    std::vector<int> id; // file id per vertex id, -1: left out
    int points = 0;
    int badNormals = 0;
    int droppedFaces = 0;
};

// One list of "x y z" lines at the indentation, the last ending with "]" instead of ",".
void writeVectors(FILE* file, const char* indent, const SbWEObject& object, const WrittenObject& out,
                  bool normals)
{
    int left = out.points;
    if (left == 0) {
        std::fprintf(file, "%s]\n", indent);
        return;
    }
    for (const SbWEVertex& v : object.vertices) {
        if (!out.written(&v))
            continue;
        SbVec3f p = normals ? v.normal : v.position;
        if (!isFinite(p))
            p.setValue(0.0f, 0.0f, 0.0f);
        std::fprintf(file, "%s%f %f %f%c\n", indent, p[0], p[1], p[2], --left == 0 ? ']' : ',');
    }
}

// The face index lines: each face as a fan of triangles over its ring walk (one triangle for a
// triangle), every triangle "a, b, c, -1," and the very last one ending with "-1]".  Faces with
// fewer than three vertices have nothing to write, nor have faces using a vertex left out.
void writeFaces(FILE* file, const char* indent, const SbWEObject& object, const WrittenObject& out)
{
    std::vector<std::int32_t> triangles;
    std::vector<SbWEVertex*> ring;
    for (const SbWEFace& f : object.faces) {
        f.ringWalk(ring);
        if (!std::all_of(ring.begin(), ring.end(), [&](const SbWEVertex* v) { return out.written(v); }))
            continue;
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
            triangles.push_back(out.id[std::size_t(ring[0]->id)]);
            triangles.push_back(out.id[std::size_t(ring[k]->id)]);
            triangles.push_back(out.id[std::size_t(ring[k + 1]->id)]);
        }
    }
    if (triangles.empty()) {
        std::fprintf(file, "%s]\n\n", indent);
        return;
    }
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const bool last = t + 3 == triangles.size();
        std::fprintf(file, "%s%i, %i, %i, -1%s\n", indent, triangles[t], triangles[t + 1],
                     triangles[t + 2], last ? "]\n" : ",");
    }
}

void writeVrml(FILE* file, const SbWingedEdge& mesh)
{
    std::fprintf(file, "#VRML V2.0 utf8\n#Produced by Lumetra\n\n");
    for (const SbWEObject& o : mesh.objects) {
        const WrittenObject out(o);
        // VRML names may not start with a digit: the object's id follows a letter.
        const int id = o.objectId;
        std::fprintf(file, "DEF Object%i Transform {\n", id);
        std::fprintf(file, "  children [\n");
        std::fprintf(file, "    Shape {\n");
        std::fprintf(file, "      appearance Appearance {\n");
        std::fprintf(file, "        material Material {\n");
        std::fprintf(file, "          diffuseColor %f %f %f\n", 1.0, 1.0, 1.0);
        std::fprintf(file, "        }\n");
        std::fprintf(file, "      }\n\n");
        std::fprintf(file, "      geometry DEF Object%i-FACES IndexedFaceSet {\n", id);
        std::fprintf(file, "        ccw TRUE\n");
        std::fprintf(file, "        solid TRUE\n\n");
        std::fprintf(file, "        coord DEF Object%i-COORD Coordinate { point [\n", id);
        writeVectors(file, "          ", o, out, false);
        std::fprintf(file, "        }\n\n");
        std::fprintf(file, "        normalPerVertex TRUE\n");
        std::fprintf(file, "        normal Normal { vector [\n");
        writeVectors(file, "          ", o, out, true);
        std::fprintf(file, "        }\n\n");
        std::fprintf(file, "        coordIndex [\n");
        writeFaces(file, "          ", o, out);
        std::fprintf(file, "        normalIndex [\n");
        writeFaces(file, "          ", o, out);
        std::fprintf(file, "      }\n");
        std::fprintf(file, "    }\n");
        std::fprintf(file, "  ]\n");
        std::fprintf(file, "}\n");
    }
}

void writeInventor(FILE* file, const SbWingedEdge& mesh)
{
    std::fprintf(file, "#Inventor V2.1 ascii\n#Produced by Lumetra\n\n");
    std::fprintf(file, "Separator {\n\n");
    for (const SbWEObject& o : mesh.objects) {
        const WrittenObject out(o);
        std::fprintf(file, "  DEF %i Separator {\n\n", o.objectId);
        std::fprintf(file, "    ShapeHints {\n");
        std::fprintf(file, "      vertexOrdering COUNTERCLOCKWISE\n");
        std::fprintf(file, "      shapeType SOLID\n");
        std::fprintf(file, "      faceType CONVEX\n");
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    Material {\n");
        std::fprintf(file, "      diffuseColor %f %f %f\n", 1.0, 1.0, 1.0);
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    Coordinate3 {\n");
        std::fprintf(file, "      point [\n");
        writeVectors(file, "        ", o, out, false);
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    MaterialBinding {\n");
        std::fprintf(file, "      value OVERALL\n");
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    Normal {\n");
        std::fprintf(file, "      vector [\n");
        writeVectors(file, "        ", o, out, true);
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    NormalBinding {\n");
        std::fprintf(file, "      value PER_VERTEX_INDEXED\n");
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    IndexedTriangleStripSet {\n");
        std::fprintf(file, "      coordIndex [\n");
        writeFaces(file, "        ", o, out);
        std::fprintf(file, "      normalIndex [\n");
        writeFaces(file, "        ", o, out);
        std::fprintf(file, "    }\n");
        std::fprintf(file, "  }\n\n");
    }
    std::fprintf(file, "}\n");
}

} // namespace

void SoWingedEdgeOutput::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    SO_NODE_INIT_CLASS(SoWingedEdgeOutput, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
}

SoWingedEdgeOutput::SoWingedEdgeOutput()
{
    SO_NODE_CONSTRUCTOR(SoWingedEdgeOutput);
    SO_NODE_ADD_FIELD(filename, (""));
}

SoWingedEdgeOutput::~SoWingedEdgeOutput() {}

void SoWingedEdgeOutput::requestVrmlOutput()
{
    done = false;
    format = 1;
}

void SoWingedEdgeOutput::requestInventorOutput()
{
    done = false;
    format = 2;
}

void SoWingedEdgeOutput::GLRender(SoGLRenderAction* action)
{
    SoWingedEdgeOutput::doAction(action);
}

void SoWingedEdgeOutput::callback(SoCallbackAction* action)
{
    SoWingedEdgeOutput::doAction(action);
}

void SoWingedEdgeOutput::doAction(SoAction* action)
{
    SoState* state = action->getState();
    // A request arrives outside the fields, so a cache must never replay this traversal.
    SoCacheElement::invalidate(state);
    if (done)
        return;
    done = true;
    written = false;

    const std::string name = filename.getValue().getLength() > 0 ? filename.getValue().getString()
                                                                  : "output.wrl";
    SbWingedEdge* mesh = SoWingedEdgeElement::get(state);
    if (!mesh) {
        warn("no winged-edge mesh above this node; \"" + name + "\" is not written");
        return;
    }
    FILE* file = std::fopen(name.c_str(), "w+");
    if (!file) {
        warn("cannot open \"" + name + "\" for writing: " + std::strerror(errno));
        return;
    }
    mesh->renumber();
    for (const SbWEObject& o : mesh->objects) {
        const WrittenObject out(o);
        const int dropped = int(o.vertices.size()) - out.points;
        if (dropped > 0)
            ::warn("SoWingedEdgeOutput::doAction",
                   "object %i: %i points are not finite; they and the %i faces using them are left out of \"%s\"",
                   o.objectId, dropped, out.droppedFaces, name.c_str());
        if (out.badNormals > 0)
            ::warn("SoWingedEdgeOutput::doAction",
                   "object %i: %i normals are not finite; they are written as 0 0 0 in \"%s\"", o.objectId,
                   out.badNormals, name.c_str());
    }
    {
        CNumericLocale numeric;
        if (format == 1)
            writeVrml(file, *mesh);
        else if (format == 2)
            writeInventor(file, *mesh);
    }
    const bool writeFailed = std::ferror(file) != 0;
    const int savedErrno = errno;
    if (std::fclose(file) != 0 || writeFailed)
        warn("writing \"" + name + "\" failed: " + std::strerror(writeFailed ? savedErrno : errno));
    else
        written = true;
}
