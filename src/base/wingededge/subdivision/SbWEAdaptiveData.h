#pragma once
// The extra data some adaptive criteria need, typed: the view for the view-angle and silhouette
// criteria, the object list and (object id, radius) pairs for the proximity criterion, the length
// for the mean-edge-length criterion.  A criterion whose data is missing marks nothing.
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

class SbViewVolume;
class SbWEObject;

class SbWEAdaptiveData {
public:
    // A refinement zone around the centre of the object with this objectId.
    struct Proximity {
        std::int32_t objectId = 0;
        double radius = 0.0;
    };

    const SbViewVolume* view = nullptr;              // VIEW_ANGLE, SILHOUETTE_EDGES
    const std::list<SbWEObject>* objects = nullptr;  // OBJECT_PROXIMITY: where the pairs' objects are
    std::vector<Proximity> proximity;                // OBJECT_PROXIMITY
    std::optional<double> meanEdgeLength;            // MEAN_EDGE_LENGTH
};
