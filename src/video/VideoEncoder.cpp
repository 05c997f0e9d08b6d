/*
 * Encodes BGRA pictures into a video file through libavformat, libavcodec and libswscale. Open
 * picks the container from the file name and the first installed encoder for it, then writes the
 * header to a temporary file beside the target. AddFrame scales a picture to YUV 4:2:0, sends it
 * to the encoder and lets State::Drain move finished packets into the file; Finish flushes the
 * encoder, writes the trailer and renames the file over the target. One State object owns the
 * libav objects, and without it no video is open. A failure in AddFrame or Finish abandons the
 * video, so a new Open must follow.
 */
#include "video/VideoEncoder.h"

#include "support/RemoveOnSignal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kinovo::video {
namespace {

struct Container {
    const char* extension;
    const char* format;
    std::vector<const char*> encoders;  // in order of preference
};

const std::vector<Container>& Containers()
{
    // Built once, on the first call, and kept until the program ends, so the pointers ContainerFor
    // hands out stay valid.
    static const std::vector<Container> containers = {
        {".mp4", "mp4", {"libx264", "mpeg4"}},
        {".mkv", "matroska", {"libx264", "mpeg4"}},
        {".webm", "webm", {"libvpx-vp9", "libvpx"}},
    };
    return containers;
}

const Container* ContainerFor(const std::string& path)
{
    std::string lower = path;
    // Matching ignores case: "Clip.MP4" is compared as "clip.mp4". The lambda takes an unsigned
    // char because std::tolower is undefined for the negative values a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Container& container : Containers()) {
        const std::string extension = container.extension;
        // The name must be longer than the extension, so a bare ".mp4" is refused; the size test
        // also keeps the subtraction from wrapping below zero.
        if (lower.size() > extension.size() && lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0) {
            return &container;
        }
    }
    return nullptr;
}

// The file a finished video replaces: through a link, the file it names.
std::string ReplacedPath(const std::string& path)
{
    std::error_code failed;
    if (std::filesystem::is_symlink(path, failed)) {
        // A rename onto a link would replace the link and leave the file it names untouched. A
        // link that cannot be resolved is used as it stands.
        const std::filesystem::path real = std::filesystem::weakly_canonical(path, failed);
        if (!failed) {
            return real.string();
        }
    }
    return path;
}

// A new, empty file beside `target` for the video while it is written, with the mode the
// target has (a new file's mode when there is none); empty with errno set on failure.
std::string CreateFileBeside(const std::string& target)
{
    const std::filesystem::path where(target);
    // The target's own folder, since rename cannot move a file between file systems. "clip.mp4"
    // has no parent path and gives the pattern "./.clip.mp4.XXXXXX", whose X's mkstemp overwrites
    // in place.
    const std::filesystem::path folder = where.parent_path().empty() ? std::filesystem::path(".") : where.parent_path();
    std::string pattern = (folder / ("." + where.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        // mkstemp opens the file to its owner alone, so the mode is set explicitly; 07777 keeps
        // the permission bits and drops the file type.
        mode = existing.st_mode & 07777;
    } else {
        // umask reports the old mask only while setting another, so it is put straight back. A
        // mask of 022 gives the new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    return pattern;
}

std::string Describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Settings that keep encoding fast enough for an interactive export while the picture
// stays clean: the animation's flat colours compress well at any of them.
void SetEncoderOptions(const std::string& encoder, AVDictionary** options)
{
    // The "mpeg4" encoder gets no entry here; Open gives it a bit rate instead.
    if (encoder == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set(options, "crf", "20", 0);
    } else if (encoder == "libvpx-vp9" || encoder == "libvpx") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "crf", "24", 0);
        // With a bit rate of zero, VP9 takes its quality from crf alone.
        av_dict_set(options, "b", "0", 0);
        if (encoder == "libvpx-vp9") {
            av_dict_set(options, "row-mt", "1", 0);
        }
    }
}

} // namespace

bool IsVideoFileName(const std::string& path) { return ContainerFor(path) != nullptr; }

// Owns what one open video needs. Open fills it step by step, so members can still be null when it
// is destroyed; the stream belongs to the format context and is not freed separately.
struct SVideoEncoder::State {
    std::string path;         // the file the video is for
    std::string writingPath;  // where it is written until it is finished
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::string codecName;
    // Doubles as the next frame's time stamp.
    long frames = 0;
    bool fileCreated = false;
    // A signal that ends the program while the video is written removes its file.
    std::unique_ptr<kinovo::RemoveOnSignal> cleanup;

    ~State() { Release(); }

    void Release()
    {
        // The libav free functions accept null, so a half-built State is released the same way.
        // Freeing the format context does not close its file, hence pb is closed before it.
        sws_freeContext(scaler);
        scaler = nullptr;
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            if (format->pb != nullptr) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
            format = nullptr;
        }
    }

    // Hands every packet the encoder has ready to the file.
    bool Drain(std::string& error)
    {
        while (true) {
            const int received = avcodec_receive_packet(codec, packet);
            // Both codes are normal ends: EAGAIN means the encoder wants another frame first, EOF
            // that it has given its last packet after Finish's flush.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return true;
            }
            if (received < 0) {
                error = "the video encoder failed: " + Describe(received);
                return false;
            }
            // Must come before the rescale, while one time unit still equals one frame.
            if (packet->duration == 0) {
                packet->duration = 1;  // one frame: without it MP4 gives the last frame no time to show
            }
            // The encoder counts in frames, the stream in units the container may have chosen
            // itself. At 30 frames per second, time stamp 3 becomes 100 in a stream counting
            // milliseconds.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the next round can
            // reuse it without an unref.
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) {
                error = "cannot write the video file '" + path + "': " + Describe(written);
                return false;
            }
        }
    }
};

SVideoEncoder::SVideoEncoder() = default;

SVideoEncoder::~SVideoEncoder() { Abandon(); }

bool SVideoEncoder::Open(const std::string& path, const VideoSettings& settings, std::string& error)
{
    // A video still open is given up, and its temporary file deleted, even if the new one is then
    // refused.
    Abandon();
    av_log_set_level(AV_LOG_ERROR);  // the encoders' banners are not our log's business
    const Container* container = ContainerFor(path);
    if (container == nullptr) {
        error = "'" + path + "' is no video file name this program writes (.mp4, .mkv or .webm)";
        return false;
    }
    // YUV 4:2:0 shares one colour sample among 2 x 2 pixels, so both sides are made even by
    // clearing the lowest bit: 641 becomes 640, and 1 becomes 0, which the next test refuses.
    const int width = settings.width & ~1;
    const int height = settings.height & ~1;
    if (width < 2 || height < 2 || width > 16384 || height > 16384) {
        error = "a video of " + std::to_string(settings.width) + " x " + std::to_string(settings.height) +
                " pixels cannot be encoded";
        return false;
    }
    if (settings.framesPerSecond < 1 || settings.framesPerSecond > 240) {
        error = "the frame rate must be from 1 to 240 frames per second";
        return false;
    }
    const AVCodec* encoder = nullptr;
    for (const char* name : container->encoders) {
        if ((encoder = avcodec_find_encoder_by_name(name)) != nullptr) {
            break;
        }
    }
    if (encoder == nullptr) {
        error = std::string("no video encoder for ") + container->extension + " files is installed";
        return false;
    }
    // Kept local until the file is open: an early return destroys it and frees whatever was
    // allocated, while `state` stays empty.
    auto fresh = std::make_unique<State>();
    State& s = *fresh;
    s.path = path;
    s.codecName = encoder->name;
    if (avformat_alloc_output_context2(&s.format, nullptr, container->format, path.c_str()) < 0 || s.format == nullptr) {
        error = std::string("cannot make a ") + container->extension + " file";
        return false;
    }
    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.stream == nullptr || s.codec == nullptr || s.frame == nullptr || s.packet == nullptr) {
        error = "out of memory for the video encoder";
        return false;
    }
    s.codec->width = width;
    s.codec->height = height;
    // One tick per frame, so time stamps are plain frame numbers.
    s.codec->time_base = AVRational{1, settings.framesPerSecond};
    s.codec->framerate = AVRational{settings.framesPerSecond, 1};
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most one second between key frames, which keeps seeking quick.
    s.codec->gop_size = settings.framesPerSecond;
    // No reordered frames: every frame is shown as soon as it is decoded, so a player (and
    // an MP4 edit list) never drops the first one.
    s.codec->max_b_frames = 0;
    if (s.codecName == "mpeg4") {
        // A quarter of a bit per pixel: 640 x 480 at 30 frames per second gives 2,304,000 bits per
        // second. The cast comes first because the largest sizes and rates overflow an int.
        s.codec->bit_rate = static_cast<std::int64_t>(width) * height * settings.framesPerSecond / 4;
    }
    // Such containers keep the codec headers once for the whole file instead of in the key frames.
    // The flag must be set before avcodec_open2, which produces those headers.
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    SetEncoderOptions(s.codecName, &options);
    const int opened = avcodec_open2(s.codec, encoder, &options);
    // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        error = "the " + s.codecName + " encoder refuses a video of " + std::to_string(width) + " x " +
                std::to_string(height) + " at " + std::to_string(settings.framesPerSecond) +
                " frames per second: " + Describe(opened);
        return false;
    }
    // Only after opening does the codec context hold the headers that the stream needs a copy of.
    if (avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0) {
        error = "cannot set up the video stream";
        return false;
    }
    // Only a wish: avformat_write_header may change it, which is why Drain reads the stream's
    // value anew.
    s.stream->time_base = s.codec->time_base;
    // The video is written beside its file and takes the file's place only when finished:
    // a file already there is kept until then, and whole if the video is abandoned.
    s.writingPath = CreateFileBeside(ReplacedPath(path));
    if (s.writingPath.empty()) {
        error = "cannot write the video file '" + path + "': " + std::strerror(errno);
        return false;
    }
    s.fileCreated = true;
    s.cleanup = std::make_unique<kinovo::RemoveOnSignal>(s.writingPath);
    const int created = avio_open(&s.format->pb, s.writingPath.c_str(), AVIO_FLAG_WRITE);
    if (created < 0) {
        error = "cannot write the video file '" + path + "': " + Describe(created);
        // `state` does not hold this video yet, so Abandon could not delete the file.
        std::remove(s.writingPath.c_str());
        return false;
    }
    // From here on Abandon cleans up. `s` stays valid, because the move passes on the pointer and
    // not the object.
    state = std::move(fresh);
    const int header = avformat_write_header(s.format, nullptr);
    if (header < 0) {
        error = "cannot write the video file '" + path + "': " + Describe(header);
        Abandon();
        return false;
    }
    // av_frame_get_buffer sizes the planes from these three fields, so they are set first.
    s.frame->format = s.codec->pix_fmt;
    s.frame->width = width;
    s.frame->height = height;
    if (av_frame_get_buffer(s.frame, 0) < 0) {
        error = "out of memory for the video frames";
        Abandon();
        return false;
    }
    return true;
}

bool SVideoEncoder::AddFrame(const std::uint8_t* pixels, int width, int height, int stride, std::string& error)
{
    if (!state) {
        error = "no video is open";
        return false;
    }
    State& s = *state;
    // Reuses the scaler while the source size stays the same and makes a new one when it changes,
    // so frames of one video may differ in size.
    s.scaler = sws_getCachedContext(s.scaler, width, height, AV_PIX_FMT_BGRA, s.codec->width, s.codec->height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The encoder may still refer to the previous picture's buffer; making the frame writable
    // gives it a buffer of its own, so that scaling does not overwrite a picture in use.
    if (s.scaler == nullptr || av_frame_make_writable(s.frame) < 0) {
        error = "cannot convert a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        Abandon();
        return false;
    }
    const std::uint8_t* sourceRows[1] = {pixels};
    const int sourceStrides[1] = {stride};
    sws_scale(s.scaler, sourceRows, sourceStrides, 0, height, s.frame->data, s.frame->linesize);
    // At 30 frames per second, the frame numbered 45 is shown at 1.5 seconds.
    s.frame->pts = s.frames++;
    const int sent = avcodec_send_frame(s.codec, s.frame);
    if (sent < 0) {
        error = "the video encoder failed: " + Describe(sent);
        Abandon();
        return false;
    }
    // Emptying the encoder after each frame lets it accept the next one.
    if (!s.Drain(error)) {
        Abandon();
        return false;
    }
    return true;
}

bool SVideoEncoder::Finish(std::string& error)
{
    if (!state) {
        error = "no video is open";
        return false;
    }
    State& s = *state;
    // A null frame tells the encoder that no more will come, so Drain then gets the packets it
    // held back.
    const int flushed = avcodec_send_frame(s.codec, nullptr);
    if (flushed < 0 || !s.Drain(error)) {
        if (error.empty()) {
            error = "the video encoder failed: " + Describe(flushed);
        }
        Abandon();
        return false;
    }
    const int trailer = av_write_trailer(s.format);
    // Closing writes out buffered bytes and can itself fail, on a full disk for example, so its
    // result counts too. It also sets pb to null, which keeps Release from closing it twice.
    const int closed = avio_closep(&s.format->pb);
    if (trailer < 0 || closed < 0) {
        error = "cannot write the video file '" + s.path + "': " + Describe(trailer < 0 ? trailer : closed);
        Abandon();
        return false;
    }
    // Renaming comes after the close, so the target is replaced by a complete file in one step.
    if (std::rename(s.writingPath.c_str(), ReplacedPath(s.path).c_str()) != 0) {
        error = "cannot write the video file '" + s.path + "': " + std::strerror(errno);
        Abandon();
        return false;
    }
    // Not Abandon: the temporary name is gone and the video now stands at its target.
    state.reset();
    return true;
}

void SVideoEncoder::Abandon()
{
    if (!state) {
        return;
    }
    // Copied first because the reset destroys the State. The reset also closes the file before it
    // is deleted.
    const std::string written = state->writingPath;
    const bool created = state->fileCreated;
    state.reset();
    if (created) {
        std::remove(written.c_str());
    }
}

// With no video open, which includes the time after Finish, these four give an empty string or
// zero.
std::string SVideoEncoder::CodecName() const { return state ? state->codecName : std::string(); }
int SVideoEncoder::Width() const { return state ? state->codec->width : 0; }
int SVideoEncoder::Height() const { return state ? state->codec->height : 0; }
long SVideoEncoder::FramesWritten() const { return state ? state->frames : 0; }

} // namespace kinovo::video
