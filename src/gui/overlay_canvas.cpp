/*
 * Draws the small overlay picture: a close-up of each tracked hand above a status bar with the
 * mode, a light indicator and a lighting warning. draw lays down the pixels with OpenCV first,
 * then opens a Qt painter on the same memory for the text, so the text ends up on top. mode_text
 * and light_warning only choose the wording and depend on nothing but their arguments.
 */
#include "gui/overlay_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace kelmtor {
namespace {

// Keeps the channel order, so colours must be given as red, green, blue, the order in which the
// finished canvas is read.
cv::Scalar scalar(const std::array<int, 3>& c) {
    return cv::Scalar(c[0], c[1], c[2]);
}

// A filled rectangle that includes both corner points, clipped to the canvas.
void fill(cv::Mat& canvas, int x1, int y1, int x2, int y2, const cv::Scalar& colour) {
    cv::rectangle(canvas, cv::Point(x1, y1), cv::Point(x2, y2), colour, cv::FILLED, cv::LINE_8);
}

}  // namespace

OverlayCanvas::OverlayCanvas(QFont font) : font_(std::move(font)) {
    font_.setPixelSize(9);
}

// A pause text replaces everything else, but only while tracking is on. Otherwise the modifiers
// follow the state, joined by plus signs: two named a and b give "TRK ON | a+b".
std::string OverlayCanvas::mode_text(bool track_flag, const ModifierSet& modifiers,
                                     const std::optional<std::string>& paused) {
    if (track_flag && paused) return *paused;  // the hands hold nothing while they wait
    std::string text = track_flag ? "TRK ON" : "TRK OFF";
    if (!modifiers.empty()) {
        text += " | ";
        bool first = true;
        for (const auto& m : modifiers) {
            text += (first ? "" : "+") + m;
            first = false;
        }
    }
    return text;
}

// A score of 1 or less always warns. Above that it takes at least one issue: with issues, 2 is
// still "POOR" and 3 is "SUBOPTIMAL"; without issues, both give an empty text.
std::string OverlayCanvas::light_warning(int score, const std::vector<std::string>& issues) {
    if (score > 1 && issues.empty()) return "";
    return score <= 2 ? "LIGHTING POOR!" : "LIGHTING SUBOPTIMAL";
}

cv::Mat OverlayCanvas::draw(const cv::Mat& rendered, const std::optional<HandResults>& results,
                            const std::array<int, 3>& frame_colour,
                            const OverlayState& state) const {
    const int width = state.two_hand_mode ? 2 * kSlot : kSlot;
    cv::Mat canvas(kHeight, width, CV_8UC3, cv::Scalar::all(0));
    const int w = rendered.cols, h = rendered.rows;

    if (state.track_flag && results && !results->empty() && w > 0 && h > 0) {
        for (std::size_t i = 0; i < results->size(); ++i) {
            // Without any handedness data a hand counts as left. If there is data but none for
            // this hand, it counts as right and goes to the second slot in two-hand mode.
            const bool left =
                results->multi_handedness.empty() ||
                (i < results->multi_handedness.size() && !results->multi_handedness[i].empty() &&
                 results->multi_handedness[i].front().label == "Left");
            const int origin = state.two_hand_mode && !left ? kSlot : 0;
            // The box starts inside out so that the first landmark sets all its sides. Without
            // landmarks it stays so: at a width of 640 the margin gives x0 = 600 and x1 = 40, and
            // the negative width skips the hand.
            int x0 = w, y0 = h, x1 = 0, y1 = 0;
            for (const auto& p : results->multi_hand_landmarks[i]) {
                const int px = static_cast<int>(p.x * static_cast<float>(w));
                const int py = static_cast<int>(p.y * static_cast<float>(h));
                x0 = std::min(x0, px);
                y0 = std::min(y0, py);
                x1 = std::max(x1, px);
                y1 = std::max(y1, py);
            }
            // A margin of 40 pixels around the hand, cut at the frame's edge, because a cv::Rect
            // reaching outside the image makes OpenCV throw.
            x0 = std::clamp(x0 - 40, 0, w);
            y0 = std::clamp(y0 - 40, 0, h);
            x1 = std::clamp(x1 + 40, 0, w);
            y1 = std::clamp(y1 + 40, 0, h);
            const int cw = x1 - x0, ch = y1 - y0;
            if (cw <= 0 || ch <= 0) continue;
            // The smaller of the two ratios keeps the proportions and fits both directions,
            // leaving at least 2 pixels free on each side. Small boxes are enlarged.
            const double scale =
                std::min(static_cast<double>(kSlot - 4) / std::max(1, cw),
                         static_cast<double>(kHeight - kBar - 4) / std::max(1, ch));
            const int nw = static_cast<int>(cw * scale), nh = static_cast<int>(ch * scale);
            // A very long, thin box can shrink to zero in one direction, and resize rejects an
            // empty size.
            if (nw <= 0 || nh <= 0) continue;
            cv::Mat close_up;
            cv::resize(rendered(cv::Rect(x0, y0, cw, ch)), close_up, cv::Size(nw, nh), 0, 0,
                       cv::INTER_LINEAR);
            // The target is a view into the canvas, and copyTo writes through it only if size and
            // type match, so rendered must have three 8-bit channels like the canvas.
            close_up.copyTo(
                canvas(cv::Rect(origin + (kSlot - nw) / 2, (kHeight - kBar - nh) / 2, nw, nh)));
        }
    }

    // Drawn after the hands, and the light square after the bar it sits on. width and kHeight lie
    // one past the last pixel, which the clipping in fill allows.
    fill(canvas, 0, kHeight - kBar, width, kHeight, cv::Scalar(15, 15, 15));
    fill(canvas, 0, kHeight - kBar - 2, width, kHeight - kBar, scalar(frame_colour));
    if (state.light_colour)
        fill(canvas, width - kBar, kHeight - kBar, width, kHeight, scalar(*state.light_colour));

    // As on the preview: the light is tracking's concern alone.
    const std::string warning =
        state.track_flag ? light_warning(state.light_score, state.light_issues) : "";
    // The image wraps the canvas memory without copying it, so the painter writes straight into
    // the canvas. The row length is passed because Qt would otherwise assume rows padded to four
    // bytes.
    QImage image(canvas.data, canvas.cols, canvas.rows, static_cast<int>(canvas.step),
                 QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font_);
    p.setPen(QColor(180, 180, 180));
    p.drawText(
        5, 235,
        QString::fromStdString(mode_text(state.track_flag, state.active_modifiers, state.paused)));
    if (!warning.empty()) {
        const int tw = QFontMetrics(font_).horizontalAdvance(QString::fromStdString(warning));
        // Right-aligned, ending 5 pixels before the light square, but never starting left of 5.
        // The strip beneath is filled first, so a long mode text is covered rather than mixed with
        // the warning.
        const int x = std::max(5, width - kBar - 5 - tw);
        p.fillRect(QRect(QPoint(x - 2, kHeight - kBar), QPoint(width - kBar, kHeight - 1)),
                   QColor(15, 15, 15));
        p.setPen(QColor(kWarningColour[0], kWarningColour[1], kWarningColour[2]));
        p.drawText(x, 235, QString::fromStdString(warning));
    }
    p.end();
    return canvas;
}

}  // namespace kelmtor
