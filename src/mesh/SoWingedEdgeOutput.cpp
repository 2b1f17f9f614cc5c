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
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

SO_NODE_SOURCE(SoWingedEdgeOutput);

namespace {

// Every message is reported under doAction's name, so all warnings of this file read as coming
// from the node's traversal.
void warn(const std::string& message)
{
    ::warn("SoWingedEdgeOutput::doAction", "%s", message.c_str());
}

// Switches the calling thread to the C numeric locale while it lives, so "%f" writes a point.
class CNumericLocale {
public:
    // With base locale_t(0), newlocale builds a C locale, and uselocale switches only the calling
    // thread; when newlocale fails, c stays zero and the thread keeps its own locale, so numbers
    // may then be written with its decimal separator.
    CNumericLocale()
    {
        c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        if (c)
            previous = uselocale(c);
    }
    // The thread's previous locale is restored before c is freed, since a locale still in use by
    // the thread must not be freed.
    ~CNumericLocale()
    {
        if (c) {
            uselocale(previous);
            freelocale(c);
        }
    }
    // A copy would restore the previous locale and free the same locale twice.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    // Zero means no locale was made, and the destructor then does nothing.
    locale_t c = locale_t(0);
    locale_t previous = locale_t(0);
};

// One list of "x y z" lines at the indentation, the last ending with "]" instead of ",".
void writeVectors(FILE* file, const char* indent, const SbWEObject& object, bool normals)
{
    // An empty object still closes the list its caller opened (the caller printed "point [" or
    // "vector ["), so the file stays complete.
    if (object.vertices.empty()) {
        std::fprintf(file, "%s]\n", indent);
        return;
    }
    // The last vertex is known by its address, so the loop needs no index: three vertices print "x
    // y z," twice and then "x y z]".
    const SbWEVertex* last = &object.vertices.back();
    for (const SbWEVertex& v : object.vertices) {
        // Positions and normals are written in the same vertex order, which is why writeFaces'
        // triangle list serves as both coordIndex and normalIndex.
        const SbVec3f& p = normals ? v.normal : v.position;
        std::fprintf(file, "%s%f %f %f%c\n", indent, p[0], p[1], p[2], &v == last ? ']' : ',');
    }
}

// The face index lines: each face as a fan of triangles over its ring walk (one triangle for a
// triangle), every triangle "a, b, c, -1," and the very last one ending with "-1]".  Faces with
// fewer than three vertices have nothing to write.
void writeFaces(FILE* file, const char* indent, const SbWEObject& object)
{
    // All triangles are gathered first so that the last one is known before anything is printed.
    std::vector<std::int32_t> triangles;
    std::vector<SbWEVertex*> ring;
    for (const SbWEFace& f : object.faces) {
        // ring is reused for every face and read after ringWalk; a quad v0 v1 v2 v3 gives k = 1
        // (v0, v1, v2) and k = 2 (v0, v2, v3), while a ring of two gives none.
        f.ringWalk(ring);
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
            // The printed indices are the vertices' id values, read after doAction has called
            // renumber on the mesh.
            triangles.push_back(ring[0]->id);
            triangles.push_back(ring[k]->id);
            triangles.push_back(ring[k + 1]->id);
        }
    }
    // Both endings leave a blank line after "]": here "]\n\n", and for the last triangle "-1]\n"
    // plus the format's own newline.
    if (triangles.empty()) {
        std::fprintf(file, "%s]\n\n", indent);
        return;
    }
    // Two triangles print "a, b, c, -1," and then "d, e, f, -1]" followed by an empty line.
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const bool last = t + 3 == triangles.size();
        std::fprintf(file, "%s%i, %i, %i, -1%s\n", indent, triangles[t], triangles[t + 1],
                     triangles[t + 2], last ? "]\n" : ",");
    }
}

// Each object becomes a Transform with one white Shape whose IndexedFaceSet takes the vertex
// positions as coordinates and the vertex normals per vertex.
void writeVrml(FILE* file, const SbWingedEdge& mesh)
{
    std::fprintf(file, "#VRML V2.0 utf8\n#Produced by Lumetra\n\n");
    for (const SbWEObject& o : mesh.objects) {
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
        // The geometry, coordinate and object names all come from the object's id, for example
        // Object7, Object7-FACES and Object7-COORD.
        std::fprintf(file, "      geometry DEF Object%i-FACES IndexedFaceSet {\n", id);
        std::fprintf(file, "        ccw TRUE\n");
        std::fprintf(file, "        solid TRUE\n\n");
        std::fprintf(file, "        coord DEF Object%i-COORD Coordinate { point [\n", id);
        writeVectors(file, "          ", o, false);
        std::fprintf(file, "        }\n\n");
        std::fprintf(file, "        normalPerVertex TRUE\n");
        std::fprintf(file, "        normal Normal { vector [\n");
        writeVectors(file, "          ", o, true);
        std::fprintf(file, "        }\n\n");
        std::fprintf(file, "        coordIndex [\n");
        writeFaces(file, "          ", o);
        std::fprintf(file, "        normalIndex [\n");
        writeFaces(file, "          ", o);
        std::fprintf(file, "      }\n");
        std::fprintf(file, "    }\n");
        std::fprintf(file, "  ]\n");
        std::fprintf(file, "}\n");
    }
}

// One top Separator holds a Separator per object; in the IndexedTriangleStripSet every "-1" ends a
// strip, so each three-index strip draws a single triangle.
void writeInventor(FILE* file, const SbWingedEdge& mesh)
{
    std::fprintf(file, "#Inventor V2.1 ascii\n#Produced by Lumetra\n\n");
    std::fprintf(file, "Separator {\n\n");
    for (const SbWEObject& o : mesh.objects) {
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
        writeVectors(file, "        ", o, false);
        std::fprintf(file, "    }\n\n");
        // OVERALL puts the one white diffuse colour on every face, while PER_VERTEX_INDEXED takes
        // each normal through normalIndex.
        std::fprintf(file, "    MaterialBinding {\n");
        std::fprintf(file, "      value OVERALL\n");
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    Normal {\n");
        std::fprintf(file, "      vector [\n");
        writeVectors(file, "        ", o, true);
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    NormalBinding {\n");
        std::fprintf(file, "      value PER_VERTEX_INDEXED\n");
        std::fprintf(file, "    }\n\n");
        std::fprintf(file, "    IndexedTriangleStripSet {\n");
        std::fprintf(file, "      coordIndex [\n");
        writeFaces(file, "        ", o);
        std::fprintf(file, "      normalIndex [\n");
        writeFaces(file, "        ", o);
        std::fprintf(file, "    }\n");
        std::fprintf(file, "  }\n\n");
    }
    std::fprintf(file, "}\n");
}

} // namespace

// The element must be registered before SO_ENABLE can enable it; only render and callback
// traversals carry the mesh to this node.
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

// A request rearms the node: the next render or callback traversal that reaches it writes the file
// once, in the format chosen here.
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

// Render and callback traversals share doAction, so whichever reaches the node first after a
// request writes the file, and later ones find done set.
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
    // done is set before any check, so a missing mesh or a file that cannot be opened uses up the
    // request, and written stays false until another request succeeds.
    if (done)
        return;
    done = true;
    written = false;

    // An empty filename always gives "output.wrl", also when Inventor output was requested.
    const std::string name = filename.getValue().getLength() > 0 ? filename.getValue().getString()
                                                                  : "output.wrl";
    SbWingedEdge* mesh = SoWingedEdgeElement::get(state);
    if (!mesh) {
        warn("no winged-edge mesh above this node; \"" + name + "\" is not written");
        return;
    }
    // "w+" creates the file or empties an existing one before anything is written.
    FILE* file = std::fopen(name.c_str(), "w+");
    if (!file) {
        warn("cannot open \"" + name + "\" for writing: " + std::strerror(errno));
        return;
    }
    mesh->renumber();
    {
        // The scope restores the thread's locale as soon as writing ends, before the error checks
        // and warnings.
        CNumericLocale numeric;
        if (format == 1)
            writeVrml(file, *mesh);
        else if (format == 2)
            writeInventor(file, *mesh);
    }
    // The stream's error state and errno are read before fclose, which may set errno itself; a
    // failed write is reported with the errno saved here.
    const bool writeFailed = std::ferror(file) != 0;
    const int savedErrno = errno;
    // fclose flushes buffered output, so its failure also counts, and written becomes true only
    // when both the writes and the close succeeded.
    if (std::fclose(file) != 0 || writeFailed)
        warn("writing \"" + name + "\" failed: " + std::strerror(writeFailed ? savedErrno : errno));
    else
        written = true;
}
