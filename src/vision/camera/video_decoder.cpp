#include "vision/camera/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kelmtor {

struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* convert = nullptr;
    cv::Size convert_size;  // what `convert` was made for
    AVPixelFormat convert_format = AV_PIX_FMT_NONE;
    int stream = -1;
    int rotation = 0;  // clockwise degrees the frames are turned by to be shown
    bool draining = false;
    bool have_frame = false;
    cv::Rect last_region;  // the part of the picture written last time
    const uchar* last_picture = nullptr;
    cv::Mat scratch;  // the converter's rows
    cv::Mat upright;  // a turned video's frame as stored

    ~State() {
        sws_freeContext(convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool open(const std::string& file, double sequence_fps) {
        AVDictionary* options = nullptr;
        if (file.find('%') != std::string::npos) {
            av_dict_set(&options, "framerate", std::to_string(sequence_fps).c_str(), 0);
        }
        const int opened = avformat_open_input(&format, file.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) return false;
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        // Any text file plays as a video of its characters ("ansi"): that is no footage.
        if (stream < 0 || !decoder || decoder->id == AV_CODEC_ID_ANSI) return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
            return false;
        // One thread costs the least; frames larger than full HD (a phone's
        // 4K clip) would not keep up with the clock on one.
        codec->thread_count = codec->width * codec->height > 1920 * 1080 ? 0 : 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
        }
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return false;
        if (const auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(
                format->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
            const double turn = -av_display_rotation_get(matrix);
            if (std::isfinite(turn)) {
                rotation = (static_cast<int>(std::lround(turn / 90.0)) * 90 % 360 + 360) % 360;
            }
        }
        return true;
    }

    bool grab() {
        have_frame = false;
        // A damaged frame is passed over, as players do; so many in a row
        // that nothing plays ends the footage.
        constexpr int kMostDamagedInARow = 30;
        int damaged = 0;
        for (;;) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                have_frame = frame->width > 0 && frame->height > 0;
                if (have_frame) return true;
                continue;
            }
            if (got == AVERROR_EOF) return false;
            if (got != AVERROR(EAGAIN)) {
                if (++damaged > kMostDamagedInARow) return false;
                continue;
            }
            if (draining) return false;
            if (av_read_frame(format, packet) < 0) {
                // The end: what the decoder still holds comes out after an empty packet.
                draining = true;
                if (avcodec_send_packet(codec, nullptr) < 0) return false;
                continue;
            }
            if (packet->stream_index == stream) {
                const int sent = avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR(EAGAIN) && ++damaged > kMostDamagedInARow) {
                    av_packet_unref(packet);
                    return false;
                }
            }
            av_packet_unref(packet);
        }
    }

    bool rewind() {
        have_frame = false;
        draining = false;
        const AVStream* s = format->streams[stream];
        const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        if (av_seek_frame(format, stream, start, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0) < 0) {
            return false;
        }
        avcodec_flush_buffers(codec);
        return true;
    }

    // Converts `area` of the frame (in the frame's own pixels) into the same
    // area of `bgr`, which has the frame's size.
    bool convert_area(cv::Mat& bgr, cv::Rect area) {
        const auto format_of_frame = static_cast<AVPixelFormat>(frame->format);
        // Made again only for another size or format: even a cached look-up
        // compares enough to cost a noticeable part of a conversion.
        if (!convert || convert_size != area.size() || convert_format != format_of_frame) {
            sws_freeContext(convert);
            convert =
                sws_getContext(area.width, area.height, format_of_frame, area.width, area.height,
                               AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            convert_size = area.size();
            convert_format = format_of_frame;
        }
        if (!convert) return false;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format_of_frame);
        const uint8_t* source[4] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
        if (area.x != 0 || area.y != 0) {
            // Each plane starts at the area's corner in that plane's own samples.
            bool moved[4] = {false, false, false, false};
            for (int c = 0; c < desc->nb_components; ++c) {
                const AVComponentDescriptor& comp = desc->comp[c];
                if (comp.plane < 0 || comp.plane > 3 || moved[comp.plane]) continue;
                const bool chroma = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
                const int x = chroma ? area.x >> desc->log2_chroma_w : area.x;
                const int y = chroma ? area.y >> desc->log2_chroma_h : area.y;
                source[comp.plane] += static_cast<std::ptrdiff_t>(y) * frame->linesize[comp.plane] +
                                      static_cast<std::ptrdiff_t>(x) * comp.step;
                moved[comp.plane] = true;
            }
        }
        // The converter writes whole blocks of pixels, past the end of a
        // row and of the picture: it gets rows of its own with room to spare.
        const int stride = (3 * area.width + 63) / 64 * 64 + 64;
        scratch.create(area.height + 1, stride, CV_8UC1);
        uint8_t* target[4] = {scratch.data, nullptr, nullptr, nullptr};
        const int target_step[4] = {stride, 0, 0, 0};
        if (sws_scale(convert, source, frame->linesize, 0, area.height, target, target_step) !=
            area.height) {
            return false;
        }
        cv::Mat(area.height, area.width, CV_8UC3, scratch.data, stride).copyTo(bgr(area));
        return true;
    }

    // The frame as stored, into `picture`: all of it, or `region` (widened to
    // whole chroma samples) with the rest black. `picture` is reused when it
    // has the size and nobody else holds it.
    bool convert_part(cv::Mat& picture, cv::Rect region) {
        const cv::Rect whole(0, 0, frame->width, frame->height);
        cv::Rect area = region & whole;
        if (area.empty() || !exact_in_part()) area = whole;
        if (area != whole) {
            const AVPixFmtDescriptor* desc =
                av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
            // Whole chroma samples, an even number of them across and down.
            const auto widen = [](int& start, int& length, int step, int limit) {
                const int end = std::min(limit, (start + length + step - 1) / step * step);
                if (end % step != 0) {
                    start = 0;  // this way the whole frame
                    length = limit;
                    return;
                }
                start = start / step * step;
                length = end - start;
            };
            widen(area.x, area.width, 2 << desc->log2_chroma_w, frame->width);
            widen(area.y, area.height, 2 << desc->log2_chroma_h, frame->height);
        }
        const bool reusable = picture.rows == frame->height && picture.cols == frame->width &&
                              picture.type() == CV_8UC3 && picture.isContinuous() &&
                              picture.u != nullptr && picture.u->refcount == 1;
        if (!reusable) {
            picture = cv::Mat(frame->height, frame->width, CV_8UC3, cv::Scalar::all(0));
        } else if (area != whole && (area != last_region || picture.data != last_picture)) {
            picture.setTo(cv::Scalar::all(0));
        }
        last_region = area;
        last_picture = picture.data;
        return convert_area(picture, area);
    }

    // Whether the converter gives a part of this frame the very pixels it
    // gives that part of the whole frame: only on its direct paths, which
    // take planar YUV with chroma on even rows and columns, and RGB.
    bool exact_in_part() const {
        switch (static_cast<AVPixelFormat>(frame->format)) {
            case AV_PIX_FMT_YUV420P:
            case AV_PIX_FMT_YUVJ420P:
            case AV_PIX_FMT_YUV422P:
            case AV_PIX_FMT_YUVJ422P:
                return frame->width % 2 == 0 && frame->height % 2 == 0;
            case AV_PIX_FMT_YUV444P:
            case AV_PIX_FMT_YUVJ444P:
            case AV_PIX_FMT_RGB24:
            case AV_PIX_FMT_BGR24:
                return true;
            default:
                return false;
        }
    }
};

VideoDecoder::VideoDecoder(const std::string& file, double sequence_fps)
    : state_(std::make_unique<State>()) {
    if (!state_->open(file, sequence_fps > 0.0 ? sequence_fps : 30.0)) state_.reset();
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::is_open() const {
    return state_ != nullptr;
}

double VideoDecoder::fps() const {
    if (!state_) return 0.0;
    const AVStream* s = state_->format->streams[state_->stream];
    const double average = av_q2d(s->avg_frame_rate);
    return average > 0.0 ? average : std::max(0.0, av_q2d(s->r_frame_rate));
}

cv::Size VideoDecoder::frame_size() const {
    if (!state_) return {};
    const AVCodecParameters* p = state_->format->streams[state_->stream]->codecpar;
    return state_->rotation % 180 == 0 ? cv::Size(p->width, p->height)
                                       : cv::Size(p->height, p->width);
}

bool VideoDecoder::grab() {
    return state_ && state_->grab();
}

bool VideoDecoder::rewind() {
    return state_ && state_->rewind();
}

long VideoDecoder::frame_count() const {
    return state_ ? static_cast<long>(state_->format->streams[state_->stream]->nb_frames) : 0;
}

bool VideoDecoder::retrieve(cv::Mat& bgr, cv::Rect region) {
    if (!state_ || !state_->have_frame) return false;
    State& s = *state_;
    const int w = s.frame->width;
    const int h = s.frame->height;
    if (s.rotation == 0) return s.convert_part(bgr, region);
    // The part as stored: the shown part turned back.
    const cv::Size shown = s.rotation == 180 ? cv::Size(w, h) : cv::Size(h, w);
    const cv::Rect r = region & cv::Rect(cv::Point(), shown);
    cv::Rect stored;
    if (!r.empty()) {
        stored = s.rotation == 90 ? cv::Rect(r.y, h - r.x - r.width, r.height, r.width)
                 : s.rotation == 180
                     ? cv::Rect(w - r.x - r.width, h - r.y - r.height, r.width, r.height)
                     : cv::Rect(w - r.y - r.height, r.x, r.height, r.width);
    }
    if (!s.convert_part(s.upright, stored)) return false;
    const int turn = s.rotation == 90    ? cv::ROTATE_90_CLOCKWISE
                     : s.rotation == 180 ? cv::ROTATE_180
                                         : cv::ROTATE_90_COUNTERCLOCKWISE;
    cv::Mat turned;  // never into a picture someone may still hold
    cv::rotate(s.upright, turned, turn);
    bgr = turned;
    return true;
}

void quiet_video_decoder() {
    av_log_set_level(AV_LOG_QUIET);
}

}  // namespace kelmtor
