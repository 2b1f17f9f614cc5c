#pragma once
// While one lives, the record pools keep the blocks that mesh operations empty, so that a
// subdivision pass whose steps free the records of the last step and make the next one's reuses
// the pages it has touched instead of handing them back and faulting in fresh ones.  When the
// outermost scope ends the pools keep one empty block each again.
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWERecordPool.h"
#include "base/wingededge/SbWEVertex.h"

class SbWEPoolPages {
public:
    SbWEPoolPages() { ++sbWEPoolKeepDepth; }
    ~SbWEPoolPages()
    {
        if (--sbWEPoolKeepDepth > 0)
            return;
        SbWERecordPool<SbWEVertex>::trim();
        SbWERecordPool<SbWEEdge>::trim();
        SbWERecordPool<SbWEFace>::trim();
    }
    SbWEPoolPages(const SbWEPoolPages&) = delete;
    SbWEPoolPages& operator=(const SbWEPoolPages&) = delete;
};
