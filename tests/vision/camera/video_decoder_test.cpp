/*
 * Holds VideoDecoder to pixel-exact results, with OpenCV's reader, a rotated copy or a second
 * decoder as the reference. A frame is taken in two steps: grab() moves on to the next one and
 * retrieve() converts it, whole or only in a given part. The checks on a part follow one pattern:
 * inside it the pixels equal the reference, and in most tests all beyond a margin of a few pixels
 * must be black. Footage that the test data lacks, such as turned videos and odd sizes, is written
 * to a temporary folder first.
 */
#include "vision/camera/video_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "support/temp_dir.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace kelmtor {
namespace {

std::string clip(const std::string& name) {
    return std::string(KELMTOR_TESTDATA_DIR) + "/hands/video/" + name;
}

// A copy of `from` whose container says to show it turned clockwise by
// `degrees`, as phones store an upright video, the frames themselves untouched.
bool copy_turned(const std::string& from, const std::string& to, double degrees) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, from.c_str(), nullptr, nullptr) < 0) return false;
    AVFormatContext* out = nullptr;
    // From here on `ok` carries the first failure: later steps are skipped, but control still
    // reaches the cleanup at the end.
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, nullptr, to.c_str()) >= 0;
    int video = -1;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        if (in->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        AVStream* stream = avformat_new_stream(out, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
        if (!ok) break;
        // The tag belongs to the source container; 0 lets the muxer choose one that suits the
        // output.
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
        // The display matrix is a 3x3 table of 32-bit integers, stored with the stream and not in
        // the pictures.
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        ok = matrix != nullptr;
        if (ok) av_display_rotation_set(matrix, degrees);
        video = static_cast<int>(i);
        break;
    }
    // The order matters: the file must be open before the header is written, and the header before
    // the first packet.
    ok = ok && video >= 0 && avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video) {
            // Writing the header may have changed the output stream's time base, so the timestamps
            // are converted and not just copied.
            av_packet_rescale_ts(packet, in->streams[video]->time_base, out->streams[0]->time_base);
            // The copy holds the video stream alone, so its index is 0 whatever it was in the
            // source.
            packet->stream_index = 0;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        // Also releases packets of the streams left out, which were read but not written.
        av_packet_unref(packet);
    }
    ok = ok && av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    // The file is closed before the context that points to it is freed. `out` is still null if its
    // allocation was never reached.
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

// Counts differing channel values, so one pixel can add up to three. Pictures of different size or
// type give -1, which fails both a check for 0 and a check for more than 0.
int differing_pixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return -1;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1));
}

// Every frame equals the one OpenCV's FFmpeg reader gives, whole or in part;
// around a part the rest of the picture stays black, whichever part the frame
// before asked for.
TEST(VideoDecoder, FramesEqualOpenCvsReaderWholeAndInPart) {
    for (const std::string name : {"tfjs_asl_hand.25fps.mp4", "mps_open_palm_640x360.mp4"}) {
        SCOPED_TRACE(name);
        cv::VideoCapture reference(clip(name), cv::CAP_FFMPEG);
        VideoDecoder decoder(clip(name));
        ASSERT_TRUE(reference.isOpened());
        ASSERT_TRUE(decoder.is_open());
        EXPECT_DOUBLE_EQ(decoder.fps(), reference.get(cv::CAP_PROP_FPS));
        const cv::Size size = decoder.frame_size();
        EXPECT_EQ(size, cv::Size(static_cast<int>(reference.get(cv::CAP_PROP_FRAME_WIDTH)),
                                 static_cast<int>(reference.get(cv::CAP_PROP_FRAME_HEIGHT))));
        // An empty part means the whole frame. The others are a band of full width, a part at an
        // odd offset, and one that hangs over the lower right corner, of which 40x30 pixels lie
        // inside the picture.
        const cv::Rect parts[] = {{},
                                  {0, size.height / 3, size.width, size.height / 3},
                                  {5, 7, size.width / 2, size.height / 2 + 1},
                                  {size.width - 40, size.height - 30, 100, 100}};
        cv::Mat expected;
        cv::Mat frame;
        int frames = 0;
        while (reference.read(expected)) {
            ASSERT_TRUE(decoder.grab()) << "frame " << frames;
            // The part changes with every frame, so anything left over from the part before would
            // show up in the check for black.
            const cv::Rect part = parts[frames % 4];
            ASSERT_TRUE(decoder.retrieve(frame, part));
            // The part as asked equals the reference; a few pixels around it
            // may be converted too, and all beyond them is black.
            const cv::Rect whole(cv::Point(), size);
            const cv::Rect inside = part.empty() ? whole : part & whole;
            const cv::Rect around =
                cv::Rect(inside.x - 4, inside.y - 4, inside.width + 8, inside.height + 8) & whole;
            ASSERT_EQ(differing_pixels(frame(inside), expected(inside)), 0)
                << "frame " << frames << ", part " << part;
            cv::Mat beyond = frame.clone();
            beyond(around).setTo(cv::Scalar::all(0));
            ASSERT_EQ(cv::countNonZero(beyond.reshape(1)), 0) << "frame " << frames;
            ++frames;
        }
        // The reference has run out at this point, so one more frame here would mean that the two
        // readers disagree on the length.
        EXPECT_FALSE(decoder.grab()) << "as many frames as the file has: " << frames;

        // Rewinding is tried at the end of the file, where the decoder has already reported that
        // there is nothing left.
        ASSERT_TRUE(decoder.rewind());
        ASSERT_TRUE(decoder.grab());
        ASSERT_TRUE(decoder.retrieve(frame));
        reference.set(cv::CAP_PROP_POS_FRAMES, 0);
        ASSERT_TRUE(reference.read(expected));
        EXPECT_EQ(differing_pixels(frame, expected), 0) << "after the end, the first frame again";
    }
}

// A phone's upright video is stored on its side with a turn in the
// container: it plays turned as players show it, clockwise for a clockwise
// turn (OpenCV 4.6's reader turns a quarter turn the other way).
TEST(VideoDecoder, AVideoStoredTurnedPlaysAsPlayersShowIt) {
    test::TempDir dir;
    const struct {
        double degrees;  // clockwise
        // The same turn for cv::rotate, which makes the expected picture. A quarter turn also
        // swaps the sides, from 640x360 to 360x640.
        int turn;
        cv::Size shown;
    } cases[] = {{90.0, cv::ROTATE_90_CLOCKWISE, {360, 640}},
                 {-90.0, cv::ROTATE_90_COUNTERCLOCKWISE, {360, 640}},
                 {180.0, cv::ROTATE_180, {640, 360}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const std::string turned = (dir / "turned.mp4").string();
        ASSERT_TRUE(copy_turned(clip("mps_open_palm_640x360.mp4"), turned, c.degrees));
        // Reads the clip without the turn in step with the turned copy; both hold the same coded
        // frames.
        VideoDecoder stored(clip("mps_open_palm_640x360.mp4"));
        VideoDecoder decoder(turned);
        ASSERT_TRUE(decoder.is_open());
        EXPECT_EQ(decoder.frame_size(), c.shown);
        cv::Mat original;
        cv::Mat expected;
        cv::Mat frame;
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(stored.grab() && stored.retrieve(original));
            cv::rotate(original, expected, c.turn);
            ASSERT_TRUE(decoder.grab());
            // Given in the picture as shown, after the turn. It fits both shapes: 360 columns, and
            // rows 100 to 299.
            const cv::Rect part(0, 100, 360, 200);
            ASSERT_TRUE(decoder.retrieve(frame, part));
            ASSERT_EQ(frame.size(), expected.size());
            ASSERT_EQ(differing_pixels(frame(part), expected(part)), 0) << "frame " << i;
            cv::Mat beyond = frame.clone();
            // Allows four rows above and below the part but no columns beside it. In the 180
            // degree case, where the picture is 640 wide, columns 360 and up must therefore be
            // black.
            beyond(cv::Rect(0, 96, 360, 208)).setTo(cv::Scalar::all(0));
            EXPECT_EQ(cv::countNonZero(beyond.reshape(1)), 0) << "only the part is converted";
        }
    }
}

// Whatever the footage, a part has the pixels the whole frame has there:
// odd sizes, chroma subsampled or not, 8 or 10 bits, pictures in sequence.
TEST(VideoDecoder, APartHasTheWholeFramesPixelsInAnyFootage) {
    test::TempDir dir;
    // Two pixels larger each way than the biggest crop, so the crop can move by one pixel per
    // frame and still lie inside.
    cv::Mat scene(363, 643, CV_8UC3);
    for (int y = 0; y < scene.rows; ++y) {
        for (int x = 0; x < scene.cols; ++x) {
            // The casts wrap at 256, which gives strong changes of colour between neighbours, so a
            // part converted from slightly wrong pixels would differ.
            scene.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(x * 7 + y), static_cast<uchar>(x * 3 - y * 5),
                          static_cast<uchar>((x ^ y) * 2));
        }
    }
    // `name` is a printf pattern: it names the two pictures, numbered from 0, and is returned with
    // its folder as the path to open.
    const auto sequence = [&](const std::string& name, cv::Size size) {
        for (int i = 0; i < 2; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, name.c_str(), i);
            cv::imwrite((dir / file).string(), scene(cv::Rect(cv::Point(i, i), size)));
        }
        return (dir / name).string();
    };
    // Four frames of 10-bit 4:2:0, written out by hand.
    const std::string ten_bits = (dir / "ten_bits.y4m").string();
    {
        std::ofstream out(ten_bits, std::ios::binary);
        out << "YUV4MPEG2 W66 H50 F30:1 Ip A1:1 C420p10 XYSCSS=420P10\n";
        for (int f = 0; f < 4; ++f) {
            out << "FRAME\n";
            // Writes one plane of w by h samples; `shift` makes the three planes differ and `f`
            // makes the frames differ.
            const auto plane = [&](int w, int h, int shift) {
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        // Runs from 64 to 64 + 875 = 939, which fits in 10 bits.
                        const auto v =
                            static_cast<std::uint16_t>(64 + ((x * 13 + y * 7 + shift + f) % 876));
                        // Each sample takes two bytes, the low one first.
                        out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8));
                    }
                }
            };
            plane(66, 50, 0);
            // Chroma has half the width and half the height of the 66x50 luma, and the format
            // wants the planes in this order.
            plane(33, 25, 300);
            plane(33, 25, 600);
        }
    }
    const std::string files[] = {
        sequence("odd_%03d.jpg", {641, 361}),   // 4:2:0, odd height
        sequence("even_%03d.jpg", {640, 360}),  // 4:2:0
        sequence("odd_%03d.png", {641, 361}),   // RGB
        ten_bits,
        clip("mps_open_palm_640x360.mp4"),
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        VideoDecoder whole(file);
        // A decoder of its own, which is asked for parts and never for a whole frame, so it cannot
        // profit from an earlier full conversion.
        VideoDecoder part_only(file);
        ASSERT_TRUE(whole.is_open());
        ASSERT_TRUE(part_only.is_open());
        const cv::Size size = whole.frame_size();
        const cv::Rect parts[] = {
            {3, 5, size.width / 2 + 1, size.height / 3 + 1},
            {size.width / 2 + 1, size.height / 2 + 1, size.width, size.height}};
        cv::Mat expected;
        cv::Mat frame;
        // Two frames, as many as the picture sequences have.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(whole.grab() && whole.retrieve(expected)) << "frame " << i;
            ASSERT_TRUE(part_only.grab() && part_only.retrieve(frame, parts[i])) << "frame " << i;
            // The second part reaches past the picture; for a 641x361 frame it starts at (321,
            // 181) and 320x180 pixels of it remain.
            const cv::Rect inside = parts[i] & cv::Rect(cv::Point(), size);
            ASSERT_EQ(differing_pixels(frame(inside), expected(inside)), 0) << "frame " << i;
        }
    }
}

// A picture someone still holds is never written over by the next frame.
TEST(VideoDecoder, APictureStillHeldIsNotReused) {
    VideoDecoder decoder(clip("mps_open_palm_640x360.mp4"));
    cv::Mat frame;
    ASSERT_TRUE(decoder.grab() && decoder.retrieve(frame));
    // Shares the pixels with `frame` and so keeps the picture in use; the clone below is a
    // separate copy to compare it with.
    const cv::Mat held = frame;
    const cv::Mat copy = frame.clone();
    // Moves on ten frames without converting them, so the next picture is frame 10 and differs
    // visibly from frame 0.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(decoder.grab());
    // Passes in the same Mat whose pixels `held` still shares: the decoder has to notice that and
    // take other memory.
    ASSERT_TRUE(decoder.retrieve(frame));
    EXPECT_NE(frame.data, held.data);
    EXPECT_EQ(differing_pixels(held, copy), 0);
    EXPECT_GT(differing_pixels(frame, copy), 0) << "the clip moves";
}

TEST(VideoDecoder, WhatIsNoVideoDoesNotOpen) {
    test::TempDir dir;
    const std::string text = (dir / "notes.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // decoder opens the file.
    std::ofstream(text) << "no footage in here\n";
    const std::string empty = (dir / "empty.mp4").string();
    std::ofstream(empty).flush();
    // Three cases: a file with other content, a file of no bytes, and a path where no file was
    // made.
    for (const std::string& file : {text, empty, (dir / "missing.mp4").string()}) {
        VideoDecoder decoder(file);
        EXPECT_FALSE(decoder.is_open()) << file;
        cv::Mat frame;
        // On a decoder that did not open, both steps report failure by returning false, so a
        // caller may try them without asking is_open() first.
        EXPECT_FALSE(decoder.grab());
        EXPECT_FALSE(decoder.retrieve(frame));
    }
}

}  // namespace
}  // namespace kelmtor
