#pragma once
// Reads a video file back with FFmpeg's libraries, as a player would: its stream's codec,
// size, duration and frame count, and its first and last frames as RGB pixels.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kinovo::test {

struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // R, G, B per pixel, top row first

    const std::uint8_t* At(int x, int y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

struct DecodedVideo {
    int width = 0;
    int height = 0;
    int frames = 0;
    double seconds = 0.0;
    std::string codec;
    RgbFrame first;
    RgbFrame last;
};

inline RgbFrame ToRgb(const AVFrame* frame)
{
    RgbFrame out;
    out.width = frame->width;
    out.height = frame->height;
    // The scaler's vector code writes whole blocks: rows padded to 64 bytes, and a spare row.
    const int stride = (frame->width * 3 + 63) / 64 * 64;
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * (frame->height + 1));
    SwsContext* scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                        frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                        nullptr);
    std::uint8_t* rows[4] = {padded.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, strides);
    sws_freeContext(scaler);
    out.rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
    for (int y = 0; y < frame->height; ++y) {
        std::copy_n(padded.data() + static_cast<std::size_t>(y) * stride, frame->width * 3,
                    out.rgb.data() + static_cast<std::size_t>(y) * frame->width * 3);
    }
    return out;
}

// Writes `frame` as a binary PPM picture, to look at what a video holds.
inline bool WritePpm(const RgbFrame& frame, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
    const bool written = std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), file) == frame.rgb.size();
    return std::fclose(file) == 0 && written;
}

inline double Redness(const RgbFrame& frame, int x, int y)
{
    const std::uint8_t* p = frame.At(x, y);
    return std::max(0.0, p[0] - std::max(p[1], p[2]) - 30.0);
}

struct Centroid {
    double x = 0;
    double y = 0;
    double weight = 0;
};

// The red bob of the pendulum example in a frame: the centre of the reddest 15 x 15 box (the tripod's thin red axis, whose
// colour the codec blurs away, is never the reddest), then the centroid of red within
// `radius` pixels of it (the bob's own radius is about 22 pixels at 640 x 480), each
// pixel weighed by how much redder than grey it is.
inline Centroid BobCentre(const RgbFrame& frame, const Centroid* near = nullptr, int radius = 40)
{
    int bestX = 0;
    int bestY = 0;
    if (near != nullptr) {
        bestX = static_cast<int>(near->x);
        bestY = static_cast<int>(near->y);
    } else {
        double best = -1;
        for (int y = 7; y + 7 < frame.height; y += 2) {
            for (int x = 7; x + 7 < frame.width; x += 2) {
                double sum = 0;
                for (int dy = -7; dy <= 7; dy += 2) {
                    for (int dx = -7; dx <= 7; dx += 2) {
                        sum += Redness(frame, x + dx, y + dy);
                    }
                }
                if (sum > best) {
                    best = sum;
                    bestX = x;
                    bestY = y;
                }
            }
        }
    }
    Centroid c;
    for (int y = std::max(0, bestY - radius); y < std::min(frame.height, bestY + radius); ++y) {
        for (int x = std::max(0, bestX - radius); x < std::min(frame.width, bestX + radius); ++x) {
            const double redness = Redness(frame, x, y);
            c.x += redness * x;
            c.y += redness * y;
            c.weight += redness;
        }
    }
    if (c.weight > 0) {
        c.x /= c.weight;
        c.y /= c.weight;
    }
    return c;
}

inline DecodedVideo DecodeVideo(const std::string& path)
{
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return video;
    }
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr) {
        ADD_FAILURE() << "no video stream in " << path;
        avformat_close_input(&format);
        return video;
    }
    const AVStream* stream = format->streams[streamIndex];
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    video.codec = avcodec_get_name(stream->codecpar->codec_id);
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.seconds = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* last = av_frame_alloc();
    const auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (video.frames == 0) {
                video.first = ToRgb(frame);
            }
            av_frame_unref(last);
            av_frame_move_ref(last, frame);
            ++video.frames;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == streamIndex) {
            avcodec_send_packet(codec, packet);
            take();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    take();
    if (video.frames > 0) {
        video.last = ToRgb(last);
    }
    av_frame_free(&last);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return video;
}

} // namespace kinovo::test
