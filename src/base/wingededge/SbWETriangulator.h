#pragma once
// Triangulation: every face with more than three edges is cut into a fan of triangles from the
// vertex where its first listed edge starts.
class SbWEObject;

class SbWETriangulator {
public:
    // A k-gon whose cycle from its first listed edge visits w0 .. w(k-1) (w(k-1) = A, the start of
    // that edge) becomes the new faces (w0, w1, A), (w1, w2, A), ... (w(k-4), w(k-3), A), created
    // in this order with ids from the face counter, and keeps the last triangle
    // (A, w(k-3), w(k-2)) itself.  New edges run from w(i) to A, ids from the edge counter.  New
    // faces are not visited again; triangles and faces whose cycle is broken stay as they are.
    // Every record is stamped with the object's id afterwards.
    static void triangulate(SbWEObject& object);
    // The same for an object whose records all carry its id already (as after a subdivision
    // step): only the new records get it, which spares a walk over every record.
    static void triangulateStamped(SbWEObject& object);

private:
    static void cut(SbWEObject& object);
};
