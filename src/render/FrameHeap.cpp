/*
 * Sets glibc's heap trim threshold through mallopt under a once_flag; elsewhere the function is
 * empty.
 */
#include "render/FrameHeap.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedHeapForFrames()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, static_cast<int>(kFrameHeapKept)); });
#endif
}
