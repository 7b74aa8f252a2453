/*
 * Decodes the video stream of a file with FFmpeg and hands out frames as BGR pictures. `grab`
 * moves on to the next decoded frame and `retrieve` converts the one held, so frames can be
 * skipped without the cost of conversion. A region limits the conversion to part of the picture,
 * with black around it, unless the frame has to be turned or its format or edges rule that out.
 * All FFmpeg objects live in `State`, which exists only if the file could be opened.
 */
#include "vision/video_decoder.h"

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
    int stream = -1;
    int rotation = 0;  // clockwise degrees the frames are turned by to be shown
    bool draining = false;
    bool have_frame = false;
    cv::Rect last_region;  // the part of the picture written last time
    // Compared with the caller's data pointer, never read through.
    const uchar* last_picture = nullptr;
    cv::Mat scratch;  // the converter's rows

    // These calls accept null, so a state whose `open` stopped halfway is released the same way.
    ~State() {
        sws_freeContext(convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool open(const std::string& file) {
        // A numbered picture sequence plays at 30 frames a second.
        AVDictionary* options = nullptr;
        if (file.find('%') != std::string::npos) av_dict_set(&options, "framerate", "30", 0);
        const int opened = avformat_open_input(&format, file.c_str(), nullptr, &options);
        // Freed whether opening worked or not: the call leaves the entries it did not use in the
        // dictionary.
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
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return false;
        if (const auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(
                format->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
            // FFmpeg gives the angle counterclockwise, hence the minus. An angle of 90 becomes
            // -90, then 270 clockwise after the wrap into 0..359; other angles go to the nearest
            // quarter turn.
            const double turn = -av_display_rotation_get(matrix);
            if (std::isfinite(turn)) {
                rotation = (static_cast<int>(std::lround(turn / 90.0)) * 90 % 360 + 360) % 360;
            }
        }
        return true;
    }

    bool grab() {
        have_frame = false;
        for (;;) {
            // Asks for a frame before feeding more, as one packet may yield several frames or
            // none.
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                have_frame = frame->width > 0 && frame->height > 0;
                if (have_frame) return true;
                continue;
            }
            // EAGAIN means that the decoder wants input. While draining there is none left to
            // give, so any code other than 0 ends the footage.
            if (got != AVERROR(EAGAIN) || draining) return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // The end: what the decoder still holds comes out after an empty packet.
                draining = true;
                if (avcodec_send_packet(codec, nullptr) < 0) return false;
                continue;
            }
            if (packet->stream_index == stream) {
                const int sent = avcodec_send_packet(codec, packet);
                // The decoder keeps its own reference to what it needs, so the packet can be
                // released for the next read.
                av_packet_unref(packet);
                // A damaged packet is passed over, as players do.
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                    return false;
            } else {
                av_packet_unref(packet);
            }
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
        // Drops frames from before the seek and ends the drained state, in which the decoder would
        // accept no more packets.
        avcodec_flush_buffers(codec);
        return true;
    }

    // Converts `area` of the frame (in the frame's own pixels) into the same
    // area of `bgr`, which has the frame's size.
    bool convert_area(cv::Mat& bgr, cv::Rect area) {
        const auto format_of_frame = static_cast<AVPixelFormat>(frame->format);
        // The converter is kept from call to call and made anew when the size or pixel format
        // changes.
        convert = sws_getCachedContext(convert, area.width, area.height, format_of_frame,
                                       area.width, area.height, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                       nullptr, nullptr, nullptr);
        if (!convert) return false;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format_of_frame);
        const uint8_t* source[4] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
        if (area.x != 0 || area.y != 0) {
            // Each plane starts at the area's corner in that plane's own samples.
            bool moved[4] = {false, false, false, false};
            for (int c = 0; c < desc->nb_components; ++c) {
                const AVComponentDescriptor& comp = desc->comp[c];
                // Components can share a plane, as U and V do in NV12; that plane's start must
                // move only once.
                if (comp.plane < 0 || comp.plane > 3 || moved[comp.plane]) continue;
                const bool chroma = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
                // With chroma halved both ways, a corner at (16, 8) is sample (16, 8) in the luma
                // plane and (8, 4) in the chroma planes.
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
        // Copies just the pixels of the area, leaving the spare bytes behind; `bgr(area)` already
        // has the right size and type, so it is written in place.
        cv::Mat(area.height, area.width, CV_8UC3, scratch.data, stride).copyTo(bgr(area));
        return true;
    }
};

VideoDecoder::VideoDecoder(const std::string& file) : state_(std::make_unique<State>()) {
    // A null state is how the other methods know that nothing is open.
    if (!state_->open(file)) state_.reset();
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::is_open() const {
    return state_ != nullptr;
}

double VideoDecoder::fps() const {
    if (!state_) return 0.0;
    const AVStream* s = state_->format->streams[state_->stream];
    const double average = av_q2d(s->avg_frame_rate);
    // An unknown rate of 0/0 is NaN and fails the first test; with 0.0 as the first argument,
    // `std::max` also turns a NaN into 0.
    return average > 0.0 ? average : std::max(0.0, av_q2d(s->r_frame_rate));
}

cv::Size VideoDecoder::frame_size() const {
    if (!state_) return {};
    const AVCodecParameters* p = state_->format->streams[state_->stream]->codecpar;
    // The size as shown: 1920x1080 turned by 90 or 270 is reported as 1080x1920.
    return state_->rotation % 180 == 0 ? cv::Size(p->width, p->height)
                                       : cv::Size(p->height, p->width);
}

bool VideoDecoder::grab() {
    return state_ && state_->grab();
}

bool VideoDecoder::rewind() {
    return state_ && state_->rewind();
}

bool VideoDecoder::retrieve(cv::Mat& bgr, cv::Rect region) {
    if (!state_ || !state_->have_frame) return false;
    State& s = *state_;
    const AVFrame& f = *s.frame;
    const cv::Rect whole(0, 0, f.width, f.height);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f.format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))) {
        // An empty region selects the whole frame below, which also keeps a null `desc` from being
        // used there.
        region = {};  // no plain planes to start inside
    }
    // A turned frame is converted whole, whatever the region, and comes back in a newly allocated
    // picture.
    if (s.rotation != 0) {
        cv::Mat upright(f.height, f.width, CV_8UC3);
        if (!s.convert_area(upright, whole)) return false;
        const int turn = s.rotation == 90    ? cv::ROTATE_90_CLOCKWISE
                         : s.rotation == 180 ? cv::ROTATE_180
                                             : cv::ROTATE_90_COUNTERCLOCKWISE;
        cv::Mat turned;  // never into a picture someone may still hold
        cv::rotate(upright, turned, turn);
        bgr = turned;
        return true;
    }
    cv::Rect area = region.empty() ? whole : (region & whole);
    // A region entirely outside the frame counts as no region.
    if (area.empty()) area = whole;
    if (area != whole) {
        // Whole chroma samples, an even number of them across and down: the
        // converter takes another, smoothing path for anything else.
        const int across = 2 << desc->log2_chroma_w;
        const int down = 2 << desc->log2_chroma_h;
        // Widens outwards to multiples of `step`: start 5, length 10, step 4 become start 4,
        // length 12. Where the limit cuts the end to an odd place, such as 638 with step 4, it
        // returns false and the whole frame is converted.
        const auto widen = [](int& start, int& length, int step, int limit) {
            const int end = std::min(limit, (start + length + step - 1) / step * step);
            start = start / step * step;
            length = end - start;
            return end % step == 0;
        };
        if (!widen(area.x, area.width, across, f.width) ||
            !widen(area.y, area.height, down, f.height)) {
            area = whole;
        }
    }
    // Written into again only if the caller holds the sole reference; a picture that is shared, or
    // whose memory OpenCV does not manage, is replaced by a new one.
    const bool reusable = bgr.rows == f.height && bgr.cols == f.width && bgr.type() == CV_8UC3 &&
                          bgr.isContinuous() && bgr.u != nullptr && bgr.u->refcount == 1;
    if (!reusable) {
        bgr = cv::Mat(f.height, f.width, CV_8UC3, cv::Scalar::all(0));  // a new picture
    } else if (area != whole && (area != s.last_region || bgr.data != s.last_picture)) {
        bgr.setTo(cv::Scalar::all(0));
    }
    s.last_region = area;
    s.last_picture = bgr.data;
    return s.convert_area(bgr, area);
}

void quiet_video_decoder() {
    // The level is global to the process, so it applies to every user of FFmpeg in it.
    av_log_set_level(AV_LOG_QUIET);
}

}  // namespace kelmtor
