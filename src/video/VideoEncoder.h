#pragma once
// Writes a video file frame by frame. The container follows the file's extension: .mp4
// and .mkv hold H.264 when the encoder is there, else MPEG-4 Part 2; .webm holds VP9,
// else VP8. Frames are 32-bit pixels in memory order B, G, R, A (the layout of
// QImage::Format_RGB32 and ARGB32 on little-endian machines), top row first.
//
// A size the encoder cannot take (an odd width or height) is rounded down to even; the
// frames are scaled to it. The video is written to a new file beside its own, which
// Finish puts in its place: a video that is abandoned, or whose writing failed, leaves no
// partial file behind, and a file that was there before stays as it was.

#include <cstdint>
#include <memory>
#include <string>

namespace kinovo::video {

struct VideoSettings {
    int width = 640;
    int height = 480;
    int framesPerSecond = 30;
};

// Whether `path` names a container this build writes (.mp4, .mkv, .webm).
bool IsVideoFileName(const std::string& path);

class SVideoEncoder {
public:
    SVideoEncoder();
    ~SVideoEncoder();  // abandons an unfinished video
    SVideoEncoder(const SVideoEncoder&) = delete;
    SVideoEncoder& operator=(const SVideoEncoder&) = delete;

    // Creates the file; false with `error` saying why (no encoder for the format, a file
    // that cannot be written, a size or rate the encoder refuses).
    bool Open(const std::string& path, const VideoSettings& settings, std::string& error);
    // One frame of `width` x `height` pixels, `stride` bytes per row.
    bool AddFrame(const std::uint8_t* pixels, int width, int height, int stride, std::string& error);
    // Flushes the encoder and closes the file.
    bool Finish(std::string& error);
    // Closes and deletes the file.
    void Abandon();

    // What Open chose, e.g. "libx264", and the size the frames are encoded at.
    std::string CodecName() const;
    int Width() const;
    int Height() const;
    long FramesWritten() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace kinovo::video
