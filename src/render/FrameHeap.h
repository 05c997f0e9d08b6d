#pragma once
// Mesa's software renderer (llvmpipe) bins each frame's triangles into memory that it
// frees once the frame is drawn. glibc gives freed memory at the top of the heap back to
// the kernel as soon as more than 128 KiB of it is free, so every frame had those pages
// faulted in again and zeroed: with 1.5 million triangles a frame, a third of the frame
// time. The views keep up to kFrameHeapKept bytes of freed heap with the process instead.

#include <cstddef>

inline constexpr std::size_t kFrameHeapKept = std::size_t{64} << 20;

// Once per process; called by every view and offscreen frame before it draws.
void KeepFreedHeapForFrames();
