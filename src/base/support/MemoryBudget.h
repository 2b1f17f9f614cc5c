#pragma once
// How many faces a mesh refinement may plan for.  A face of a refined mesh costs about a kilobyte
// over the whole pipeline (the records of the built and working meshes, the half-edge model,
// curvature, flow field and strokes), so the limit is the machine's physical memory at a
// kilobyte per face, the rule the application's step settings follow too.  A refinement step
// makes up to four faces of one; a step whose estimate passes the limit is not started.
class MemoryBudget {
public:
    // The physical memory in bytes: the figure set with setPhysicalBytes, else the machine's
    // (4e9 where the system does not tell).
    static double physicalBytes();
    // Plans with the given figure instead of the machine's (tests); 0 or less returns to the
    // machine's.
    static void setPhysicalBytes(double bytes);
    // physicalBytes() / 1024.
    static double faceLimit();

private:
    static double assumedBytes; // 0: the machine's figure
};
