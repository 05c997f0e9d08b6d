// The freed heap that the software renderer reuses frame after frame stays with the process.

#include "render/FrameHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KINOVO_OWN_ALLOCATOR 1  // the sanitizer's allocator stands in for glibc's
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KINOVO_OWN_ALLOCATOR 1
#endif
#endif

TEST(FrameHeapTest, FreedFrameMemoryIsNotGivenBackToTheKernel)
{
#ifdef KINOVO_OWN_ALLOCATOR
    GTEST_SKIP() << "glibc's heap is not the one in use under a sanitizer";
#endif
    KeepFreedHeapForFrames();
    KeepFreedHeapForFrames();  // a second view changes nothing
    // As the renderer bins a frame: many blocks below the size glibc maps on its own.
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr std::size_t kBlocks = 256;  // 16 MiB, well under what is kept
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        std::free(*it);
    }
    // Given back, the arena's free space would have shrunk to glibc's default of 128 KiB.
    EXPECT_GE(mallinfo2().fordblks, kBlock * kBlocks);
}
#endif
