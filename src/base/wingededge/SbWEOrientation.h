#pragma once
// Which way a closed object faces.  The faces of a consistently oriented closed surface bound a
// volume; summed over the faces by the divergence theorem it is positive when the face normals
// point out of it and negative when they all point in, as they do in many real files.  Turning
// every face of such an object around gives the same surface facing out.
class SbWEObject;

class SbWEOrientation {
public:
    // The volume the object's faces enclose (face normals pointing out count positive), and the
    // sum of the sizes of its terms, which bounds the rounding in it.  False, with both 0, when
    // the object encloses nothing: it has no face, an edge of a face lacks its other face, or a
    // face's cycle does not run through its edges the way the edges' orientation rule says
    // (non-orientable input).
    static bool enclosedVolume(const SbWEObject& object, double& volume, double& magnitude);

    // Turns every face around: face normals negated, every edge reversed (its vertices and the
    // wings of each face swapped), so each face's cycle runs the other way.  Ids, faces, the
    // lists and their order stay; vertex normals are left to the caller.
    static void reverse(SbWEObject& object);

    // reverse, when the object is closed and encloses a volume clearly below zero; true when it
    // turned the object.  Objects that face out, open ones and ones without a definite volume
    // are not touched.
    static bool turnOutward(SbWEObject& object);
};
