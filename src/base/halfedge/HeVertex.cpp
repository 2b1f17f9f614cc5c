#include "base/halfedge/HeVertex.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/SbHeModelVz.h"

int HeVertex::valence() const
{
    if (!outgoing)
        return 0;
    // No ring can hold more half-edges than are alive, so this bound ends any walk over broken links.
    const int limit = SbHeModelVz::hePool.live();
    int count = 0;
    const HalfEdge* h = outgoing;
    do {
        ++count;
        h = h->ringNext;
    } while (h && h != outgoing && count < limit);
    return count;
}
