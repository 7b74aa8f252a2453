#include "gui/frame_renderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "core/paths.h"
#include "pipeline/display_frame.h"
#include "pipeline/vision_packet.h"
#include "vision/scene/person_validator.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {
namespace {

QColor qcolor(const Rgb& c) {
    return QColor(c[0], c[1], c[2]);
}

// A painter on the pixels of an RGB picture.
QImage wrap(cv::Mat& rgb) {
    // The QImage borrows the matrix's buffer, so painting on it changes the matrix, which has to
    // outlive it and must not be reallocated meanwhile. The row step is passed because rows may be
    // padded.
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), QImage::Format_RGB888);
}

// The monospaced font at the size a line-drawn font of this scale has on screen.
QFont scaled(const QFont& base, double scale, bool heavy) {
    QFont f(base);
    // Scale 0.45 gives 11.7, rounded to 12 pixels, and 1.0 gives 26. The floor of 6 keeps tiny
    // scales from yielding a size of zero.
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(26.0 * scale))));
    f.setWeight(heavy ? QFont::Bold : QFont::Normal);
    return f;
}

// Text placed by the left end of its baseline, with a shadow drawn first.
void shadowed(QPainter& p, const QFont& font, int x, int y, const QString& text, const Rgb& colour,
              const Rgb& shadow, int shadow_dx, int shadow_dy) {
    p.setFont(font);
    p.setPen(qcolor(shadow));
    p.drawText(x + shadow_dx, y + shadow_dy, text);
    p.setPen(qcolor(colour));
    p.drawText(x, y, text);
}

// Room between a panel's edge and its text, and between two panels.
constexpr int kPanelPad = 4;
constexpr int kPanelGap = 4;

// The box a line of text drawn at the left end of its baseline covers, with
// its shadow.
QRect line_box(const QFontMetrics& fm, int x, int y, const QString& text, int shadow) {
    // A baseline lies below most of its text, so the box starts one ascent above y. The shadow
    // widens it to the right and the bottom, the sides to which the callers shift it.
    return QRect(x, y - fm.ascent(), fm.horizontalAdvance(text) + shadow,
                 fm.ascent() + fm.descent() + shadow);
}

// The panel behind the texts in `box`: with room around them, inside `inside`.
QRect panel_around(const QRect& box, const QRect& inside) {
    return box.adjusted(-kPanelPad, -kPanelPad, kPanelPad, kPanelPad) & inside;
}

// A dark translucent panel.
void panel(QPainter& p, const QRect& r) {
    // A box cut away entirely by the intersection in panel_around arrives here empty and draws
    // nothing.
    if (r.isEmpty()) return;
    const auto& c = FrameRenderer::kPanelColour;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(c[0], c[1], c[2], FrameRenderer::kPanelAlpha));
    p.drawRoundedRect(r, 3, 3);
    p.restore();
}

// Lines of text on one panel: each at the left end of its baseline, cut to
// end inside `inside`.
void panelled_lines(QPainter& p, const QFont& font, const std::vector<QPoint>& baselines,
                    const std::vector<std::string>& lines, const QRect& inside, const Rgb& colour,
                    const Rgb& shadow, int shadow_offset) {
    const QFontMetrics fm(font);
    std::vector<QString> texts;
    QRect box;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Leaves space for the shadow and the panel's padding at the right. With inside.right() at
        // 737, a baseline at x 105 and a shadow of 1, the text may be 737 - 4 - 1 - 105 = 627
        // pixels wide. There must be a baseline for each line.
        const int room = inside.right() - kPanelPad - shadow_offset - baselines[i].x();
        texts.push_back(fm.elidedText(QString::fromStdString(lines[i]), Qt::ElideRight, room));
        // Uniting with the initial null rectangle gives the other box unchanged, so the first line
        // needs no special case.
        box |= line_box(fm, baselines[i].x(), baselines[i].y(), texts.back(), shadow_offset);
    }
    // The panel needs the union of the line boxes and must lie under the text, hence one loop to
    // measure and a second to draw.
    panel(p, panel_around(box, inside));
    for (std::size_t i = 0; i < texts.size(); ++i)
        shadowed(p, font, baselines[i].x(), baselines[i].y(), texts[i], colour, shadow,
                 shadow_offset, shadow_offset);
}

// The tight box of a text in a font: width and height from its top to its bottom.
QRect text_box(const QFont& font, const std::string& text) {
    return QFontMetrics(font).tightBoundingRect(QString::fromStdString(text));
}

int centred_x(const QFont& font, const QString& text, int left, int right) {
    // Uses the advance width, as line_box does, so the panel computed from this x matches the
    // text. For left 101, right 738 and a width of 137 the text starts at 101 + 500 / 2 = 351. A
    // text wider than the span starts left of it.
    const int w = QFontMetrics(font).horizontalAdvance(text);
    return left + (right - left - w) / 2;
}

// An arrow pointer with its tip at `tip`: where the pointer would be.
void draw_pointer(QPainter& p, cv::Point tip) {
    // Offsets from the tip, with y growing downwards; the first point is the tip itself, so the
    // shape's hot spot is exactly the given position.
    static const QPointF arrow[] = {{0, 0},     {0, 17},   {4.5, 13},   {7.5, 19.5},
                                    {10, 18.5}, {7, 12.2}, {12.5, 12.2}};
    QPolygonF shape;
    for (const auto& point : arrow) shape << point + QPointF(tip.x, tip.y);
    p.save();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(shape);
    p.restore();
}

// The dwell click's ring around where the cursor rests: a dark track with a
// faint line, and the part of the wait that has passed in bright cyan,
// clockwise from the top. Its middle stays clear, for the pointer's tip.
void draw_dwell_ring(QPainter& p, const DwellRing& ring) {
    constexpr double kRadius = 14;
    const QPointF centre(ring.centre.x, ring.centre.y);
    const QRectF box(centre - QPointF(kRadius, kRadius), QSizeF(2 * kRadius, 2 * kRadius));
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 140), 8));
    p.drawEllipse(box);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.drawEllipse(box);
    p.setPen(QPen(QColor(0, 229, 255), 4, Qt::SolidLine, Qt::RoundCap));
    const int span = static_cast<int>(-std::clamp(ring.progress, 0.0, 1.0) * 360 * 16);
    if (span != 0) p.drawArc(box, 90 * 16, span);
    p.restore();
}

}  // namespace

FrameRenderer::FrameRenderer(const ConfigManager& config, const std::filesystem::path& resource_dir)
    : config_(config), mono_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    const auto font_file = find_asset(resource_dir, "consola.ttf");
    const int id =
        QFontDatabase::addApplicationFont(QString::fromStdString(utf8_from_path(font_file)));
    // addApplicationFont returns -1 when it can't load the file; the family list is then empty and
    // mono_ stays the system's fixed font from the initialiser.
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
    if (!families.isEmpty()) mono_ = QFont(families.front());
    mono_.setStyleHint(QFont::Monospace);
    // mono_ must have its final family before this point, because text_font_ and list_font_ are
    // copies and would not follow a later change.
    text_font_ = mono_;
    text_font_.setPixelSize(12);
    list_font_ = scaled(mono_, 0.45, false);

    const cv::Mat bgr =
        cv::imread(utf8_from_path(find_asset(resource_dir, "K-logo-glass.png")), cv::IMREAD_COLOR);
    // OpenCV decodes to BGR while the renderer works in RGB. If the picture can't be read,
    // logo_image_ stays empty and build_background returns plain black.
    if (!bgr.empty()) cv::cvtColor(bgr, logo_image_, cv::COLOR_BGR2RGB);
}

void FrameRenderer::outlined(QPainter& p, int x, int y, const std::string& text, const Rgb& fill,
                             const Rgb& outline) {
    // Filling and stroking a text outline costs more than the rest of the
    // frame, and the same few texts stay for many frames: each is drawn once
    // onto a transparent picture that is then laid onto the frames. Laying
    // the finished text on at once blends as drawing it in place does.
    constexpr int kPad = 3;
    // The key holds what the sprite depends on apart from the font, which is set once in the
    // constructor. The separator character keeps the text apart from the colour numbers.
    const std::string key = text + '\x1f' + std::to_string(fill[0]) + ',' +
                            std::to_string(fill[1]) + ',' + std::to_string(fill[2]) + '\x1f' +
                            std::to_string(outline[0]) + ',' + std::to_string(outline[1]) + ',' +
                            std::to_string(outline[2]);
    auto it = outlined_texts_.find(key);
    if (it == outlined_texts_.end()) {
        // Bounds the cache by dropping the whole of it at 64 entries; texts still in use are
        // simply drawn again on their next call. The iterator is reassigned by the emplace below,
        // so clearing does not leave it dangling.
        if (outlined_texts_.size() >= 64) outlined_texts_.clear();
        const QRect box = text_box(text_font_, text);
        // The margin on each side takes the part of the outline that reaches beyond the tight box,
        // with its anti-aliased edge.
        QImage sprite(box.width() + 2 * kPad, box.height() + 2 * kPad,
                      QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter s(&sprite);
        s.setRenderHint(QPainter::Antialiasing, true);
        s.setRenderHint(QPainter::TextAntialiasing, true);
        QPainterPath path;
        // The tight box is measured from the baseline origin, so its top is usually negative. With
        // left 1 and top -9 the origin goes to (2, 12), which puts the box's corner at (3, 3),
        // just inside the margin.
        path.addText(kPad - box.left(), kPad - box.top(), text_font_, QString::fromStdString(text));
        // The 2-pixel pen is centred on the glyph edge. Filling afterwards covers its inner half,
        // which leaves the letters at full weight with 1 pixel of outline around them.
        s.setPen(QPen(qcolor(outline), 2.0));
        s.setBrush(Qt::NoBrush);
        s.drawPath(path);
        s.setPen(Qt::NoPen);
        s.setBrush(qcolor(fill));
        s.drawPath(path);
        // The painter has to let go of the sprite before the sprite is moved into the cache.
        s.end();
        it = outlined_texts_.emplace(key, std::move(sprite)).first;
    }
    // Taking the margin off again puts the tight box's corner, not the sprite's, at (x, y).
    p.drawImage(x - kPad, y - kPad, it->second);
}

int FrameRenderer::pulse(double now) {
    return static_cast<int>(120.0 + 100.0 * std::sin(6.0 * now));
}

// The first matching state wins: a running glow, then a crash, held modifiers, a ready 3fp, focus,
// and last the idle colour. The order of the tests is therefore the priority of the states, and a
// glow hides even a crash until it ends.
std::pair<Rgb, bool> FrameRenderer::get_bbox_color(const GlowRequest& glow, bool mediapipe_crashed,
                                                   const ModifierSet& active_modifiers,
                                                   bool is_3fp_ready, bool is_focused,
                                                   double app_start_time, double now) {
    // The end is exclusive: a glow of 0.5 started at 10.0 is over at 10.5. A clock set back makes
    // the difference negative, which also counts as running.
    const bool glowing = glow.start_time && now - *glow.start_time < glow.duration;
    if (glowing) {
        if (glow.type == "on") return {{0, 200, 255}, true};
        if (glow.type == "focus") return {{255, 255, 255}, true};
        if (glow.type == "pulsating_on") return {{0, pulse(now), 255}, true};
        if (glow.type == "pulsating_off") return {{pulse(now), 0, 0}, true};
        return {{255, 50, 50}, true};
    }
    if (mediapipe_crashed) return {{128, 0, 0}, false};
    if (!active_modifiers.empty()) return {{255, 165, 0}, false};
    if (is_3fp_ready) return {{0, pulse(now), 0}, false};
    if (is_focused) {
        if (now - app_start_time < 1.2) {
            // The sine is mapped to 0..1 and then to 0.2..1.0, so the grey swings between 51 and
            // 255 and never goes fully dark during the first 1.2 seconds.
            const int g = static_cast<int>(255.0 * (0.2 + 0.8 * (std::sin(6.0 * now) + 1.0) / 2.0));
            return {{g, g, g}, false};
        }
        return {{255, 255, 255}, false};
    }
    return {{120, 100, 80}, false};
}

// Named issues take precedence and are shown whatever the score is: "A" and "B" give "ISSUE: A &
// B". The score decides only when the list is empty.
std::string FrameRenderer::light_warning(int score, const std::vector<std::string>& issues) {
    if (!issues.empty()) {
        std::string text = "ISSUE: ";
        for (std::size_t i = 0; i < issues.size(); ++i) text += (i ? " & " : "") + issues[i];
        return text;
    }
    return score <= 1 ? "POOR LIGHT: Adjust room lighting" : "";
}

// Splits into sentences first and then into words, so a new sentence starts a new line even when
// the previous one is short. A sentence of 23 words gives lines of 10, 10 and 3. Empty text gives
// no lines.
std::vector<std::string> FrameRenderer::hint_lines(const std::string& text) {
    std::vector<std::string> sentences;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find(". ", start);
        sentences.push_back(
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 2;
    }
    std::vector<std::string> lines;
    for (auto sentence : sentences) {
        // Splitting at ". " removed the full stop, so it is put back; a last sentence that kept
        // its own is left alone. Text that ends in ". " leaves an empty piece, which stays empty
        // and yields no line.
        if (!sentence.empty() && sentence.back() != '.') sentence += '.';
        std::istringstream words(sentence);
        std::string word, line;
        int count = 0;
        while (words >> word) {
            line += (count ? " " : "") + word;
            if (++count == 10) {
                lines.push_back(line);
                line.clear();
                count = 0;
            }
        }
        // After exactly 10 or 20 words the count is back at zero, so no blank line is added.
        if (count) lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& FrameRenderer::quick_start_lines() {
    static const std::vector<std::string> lines{
        "Quick Start & Shortcuts:",
        "1. Show open palm (~40cm away) to start tracking",
        "2. [Alt+H] Global Hotkey to Focus or Toggle Transparency",
        "3. 'Horn' gesture for Tab, 'Three Finger Pinch' to Minimize",
    };
    return lines;
}

// Works in two passes per column: it first finds how many rows fit above the nearest obstacle,
// then places those rows and, if some are left over, the counting line. It draws nothing;
// render_frame paints the panels and cells it returns.
ChecklistLayout FrameRenderer::layout_checklist(const std::vector<std::string>& names,
                                                const TrackpadBox& b,
                                                const std::vector<QRect>& keep_clear) const {
    constexpr int kFirstRow = 75, kRowStep = 17;
    // The same ring coordinates as in render_frame; the two must change together. For a trackpad
    // from (100, 50) to (740, 410) the ring runs from (101, 51) to (738, 408) and the inside ends
    // at (737, 407).
    const int dx1 = b.x1 + 1, dy1 = b.y1 + 1, dx2 = b.x2 - 2, dy2 = b.y2 - 2;
    // Inside the trackpad frame's ring.
    const int inner_right = dx2 - 1, inner_bottom = dy2 - 1;
    const QFontMetrics fm(list_font_);
    const auto n = static_cast<int>(names.size());
    // Rounds up, so the left column takes the odd entry: 7 names split into 4 and 3.
    const int midpoint = (n + 1) / 2;
    const int left_x = dx1 + 20, right_x = dx2 - 200;
    struct Column {
        int x, room, first, count;
    };
    // The left column must leave space for its own padding, the gap and the right panel's padding.
    // With left_x 121 and right_x 538 it has 538 - 12 - 121 = 405 pixels, while the right column
    // has 195 whatever the trackpad's width.
    const Column columns[] = {
        {left_x, right_x - kPanelPad - kPanelGap - kPanelPad - left_x, 0, midpoint},
        {right_x, inner_right - kPanelPad - right_x, midpoint, n - midpoint}};
    const QString dash = QStringLiteral("- ");
    const auto entry_text = [&](const QString& name, int room) {
        // Only the name is shortened, so the dash stays in front of a cut entry.
        return dash + fm.elidedText(name, Qt::ElideRight, room - fm.horizontalAdvance(dash));
    };
    const auto row_box = [&](int x, int row, const QString& text) {
        return line_box(fm, x, dy1 + kFirstRow + kRowStep * row, text, 1);
    };

    ChecklistLayout layout;
    for (const Column& c : columns) {
        if (c.count <= 0) continue;
        // On a narrow trackpad the left column's width can come out negative.
        const int room = std::max(0, c.room);
        std::vector<QString> texts;
        int widest = 0;
        for (int i = 0; i < c.count; ++i) {
            texts.push_back(entry_text(QString::fromStdString(names[c.first + i]), room));
            widest = std::max(widest, fm.horizontalAdvance(texts.back()) + 1);
        }
        // Rows fit while their panel stays above the frame's bottom and clear
        // of the boxes beside the column.
        const int left = c.x - kPanelPad, right = c.x + widest + kPanelPad;
        int bottom = inner_bottom;
        for (const QRect& other : keep_clear)
            if (!other.isEmpty() && left < other.right() + kPanelGap &&
                right > other.left() - kPanelGap)
                bottom = std::min(bottom, other.top() - kPanelGap);
        // Rows are tested from the top, and a row counts only if the panel's padding below it fits
        // too. An obstacle with its top at 380 lowers the limit to 376.
        int fit = 0;
        while (fit < c.count && row_box(c.x, fit, texts[fit]).bottom() + kPanelPad <= bottom) ++fit;
        // With no space for even one row the column gets neither cells nor a panel.
        if (fit == 0) continue;
        // When entries are left over, the last fitting row is given up for the counting line. Of 9
        // entries with 6 fitting rows, 5 are shown and the line counts 4 more; with one fitting
        // row there is just the line.
        const int shown = fit < c.count ? fit - 1 : c.count;
        QRect box;
        for (int r = 0; r < shown; ++r) {
            layout.cells.push_back(
                {c.first + r, texts[r], QPoint(c.x, dy1 + kFirstRow + kRowStep * r)});
            box |= row_box(c.x, r, texts[r]);
        }
        if (shown < c.count) {
            const QString more = fm.elidedText(
                QString::fromUtf8("\u2026 and %1 more").arg(c.count - shown), Qt::ElideRight, room);
            layout.cells.push_back({-1, more, QPoint(c.x, dy1 + kFirstRow + kRowStep * shown)});
            box |= row_box(c.x, shown, more);
        }
        layout.panels.push_back(
            panel_around(box, QRect(QPoint(dx1 + 1, dy1 + 1), QPoint(inner_right, inner_bottom))));
    }
    return layout;
}

const ChecklistLayout& FrameRenderer::checklist(const std::vector<std::string>& names,
                                                const TrackpadBox& bbox,
                                                const std::vector<QRect>& keep_clear) {
    ChecklistKey key{names, {bbox.x1, bbox.y1, bbox.x2, bbox.y2}, keep_clear};
    // An empty optional differs from any key, so the first call computes the layout. The key lacks
    // the list font, which is set once in the constructor. The returned reference shows the new
    // layout after the next change, so it is for use within one frame.
    if (checklist_key_ != key) {
        checklist_layout_ = layout_checklist(names, bbox, keep_clear);
        checklist_key_ = std::move(key);
    }
    return checklist_layout_;
}

cv::Mat FrameRenderer::build_background(int w, int h, const TrackpadBox& bbox) const {
    cv::Mat black(h, w, CV_8UC3, cv::Scalar::all(0));
    if (logo_image_.empty()) return black;
    const int target_h = static_cast<int>(0.3 * h);
    const int target_w =
        static_cast<int>(target_h * (static_cast<double>(logo_image_.cols) / logo_image_.rows));
    // The size follows the frame's height but the position follows the trackpad. At h 480 the logo
    // is 144 high, and between y1 50 and y2 410 it starts at 50 + (360 - 144) / 2 = 158.
    const int y_off = bbox.y1 + (bbox.y2 - bbox.y1 - target_h) / 2;
    const int x_off = bbox.x1 + (bbox.x2 - bbox.x1 - target_w) / 2;
    // A logo that does not fit inside the frame leaves the background black.
    if (target_w < 2 || target_h < 2 || x_off < 0 || y_off < 0 || x_off + target_w > w ||
        y_off + target_h > h)
        return black;

    cv::Mat tiny, smooth;
    // Averaging down to 32 by 32 and stretching back blurs the logo, so the streaks made from its
    // edge are soft rather than one stripe per edge pixel.
    cv::resize(logo_image_, tiny, cv::Size(32, 32), 0, 0, cv::INTER_AREA);
    cv::resize(tiny, smooth, cv::Size(target_w, target_h), 0, 0, cv::INTER_LINEAR);
    // The border mean of the tiny logo fills the inside; the outermost ring of
    // the smooth logo stays, so that the streaks outward continue its edge.
    cv::Scalar sum =
        cv::sum(tiny.row(0)) + cv::sum(tiny.row(31)) + cv::sum(tiny.col(0)) + cv::sum(tiny.col(31));
    // Two rows and two columns of 32 pixels make 128 samples, with the corner pixels counted
    // twice.
    const cv::Scalar mean(static_cast<int>(sum[0] / 128), static_cast<int>(sum[1] / 128),
                          static_cast<int>(sum[2] / 128));
    cv::Mat patch(target_h, target_w, CV_8UC3, mean);
    smooth.row(0).copyTo(patch.row(0));
    smooth.row(target_h - 1).copyTo(patch.row(target_h - 1));
    smooth.col(0).copyTo(patch.col(0));
    smooth.col(target_w - 1).copyTo(patch.col(target_w - 1));
    cv::Mat background;
    // The four border widths add up to a picture of exactly w by h. They can't be negative here,
    // because a logo that does not fit has already returned above.
    cv::copyMakeBorder(patch, background, y_off, h - target_h - y_off, x_off, w - target_w - x_off,
                       cv::BORDER_REPLICATE);
    cv::Mat logo;
    cv::resize(logo_image_, logo, cv::Size(target_w, target_h), 0, 0, cv::INTER_AREA);
    // The sharp logo covers the whole patch, so what remains visible of the patch is what the
    // border replicated outwards.
    logo.copyTo(background(cv::Rect(x_off, y_off, target_w, target_h)));
    return background;
}

cv::Mat FrameRenderer::get_custom_bg(int width, int height, const TrackpadBox& bbox, bool focused) {
    if (!focused) return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
    // Copying a cv::Mat shares its pixels; without the clone a caller that draws on the result
    // would change the cached background.
    return background(width, height, bbox).clone();
}

// Builds a background once per size and trackpad. Map entries don't move on insertion and nothing
// here removes them, so the reference stays valid as long as the renderer. Callers must copy
// before they draw.
const cv::Mat& FrameRenderer::background(int width, int height, const TrackpadBox& bbox) {
    const auto key = std::make_tuple(width, height, bbox.x1, bbox.y1, bbox.x2, bbox.y2);
    auto it = resized_bgs_.find(key);
    if (it == resized_bgs_.end())
        it = resized_bgs_.emplace(key, build_background(width, height, bbox)).first;
    return it->second;
}

cv::Mat FrameRenderer::scaled_region(const DisplayFrame& display, const cv::Mat& image,
                                     cv::Rect area) {
    // Scaled once, just the part drawn; a fresh picture to draw on. A picture
    // that comes again (a still scene asleep) is scaled once more, the second
    // time, and from then on copied.
    const bool again = same_picture(image, last_source_) && area == last_area_ &&
                       display.display() == last_display_;
    // render_frame draws on what it gets, so the kept picture is handed out as a copy.
    if (again && !still_scaled_.empty()) return still_scaled_.clone();
    cv::Mat frame = display.region(image, area);
    // An equal data start means that the region is a view into the source image; drawing on it
    // would mark the caller's picture.
    if (frame.datastart == image.datastart) frame = frame.clone();
    if (again) {
        still_scaled_ = frame.clone();
    } else {
        // Needed for a run such as A, A, B, B: without the release the fourth call would count as
        // a repeat and return the kept picture of A.
        still_scaled_.release();
    }
    last_source_ = image;  // also keeps its buffer from being taken by another picture
    last_area_ = area;
    last_display_ = display.display();
    return frame;
}

std::pair<cv::Mat, Rgb> FrameRenderer::render_frame(const RenderRequest& r) {
    const DisplayFrame display(r.image.size(), r.display);
    const int w = display.display().width;
    const int h = display.display().height;
    const cv::Rect full(0, 0, w, h);
    const cv::Rect area = r.region.empty() ? full : r.region & full;
    cv::Mat frame;
    if (r.show_window_flag && r.image.type() == CV_8UC3) {
        frame = scaled_region(display, r.image, area);
    } else if (r.show_window_flag || !r.is_focused) {
        frame = cv::Mat(area.size(), CV_8UC3, cv::Scalar::all(0));
    } else {
        background(w, h, r.bbox)(area).copyTo(frame);
    }
    const auto [colour, glowing] =
        get_bbox_color(r.glow, r.mediapipe_crashed, r.active_modifiers, r.is_3fp_ready,
                       r.is_focused, r.app_start_time, r.now);
    const auto& b = r.bbox;
    const cv::Rect trackpad(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
    const bool has_hands = r.results && !r.results->empty();

    if (!r.hidden) {
        const int dx1 = b.x1 + 1, dy1 = b.y1 + 1, dx2 = b.x2 - 2, dy2 = b.y2 - 2;
        // The trackpad frame: the outermost pixel ring of what the preview
        // shows, set straight into the pixels (the painter spent more on it
        // than on all the texts).
        cv::rectangle(frame, cv::Point(dx1, dy1) - area.tl(), cv::Point(dx2, dy2) - area.tl(),
                      cv::Scalar(colour[0], colour[1], colour[2]), 1, cv::LINE_8);
    }
    if (r.track_flag && has_hands && r.show_skeleton_flag) {
        // The skeleton lies inside the trackpad region unless the window is
        // hidden, under every text. Drawn by OpenCV, anti-aliased: the
        // painter's stroker took milliseconds a frame for these lines.
        const cv::Rect clip = (r.hidden ? full : trackpad) & area;
        if (!clip.empty()) {
            cv::Mat part = frame(clip - area.tl());
            for (const auto& hand : r.results->multi_hand_landmarks)
                HandTracker::draw_landmarks(part, hand, {w, h}, clip.tl(), cv::LINE_AA);
        }
    }
    QImage canvas = wrap(frame);
    if (r.practice_pointer && !r.hidden) {
        // Under the texts as well, the title of training mode among them.
        QPainter p(&canvas);
        p.translate(-area.x, -area.y);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(QRect(trackpad.x, trackpad.y, trackpad.width, trackpad.height));
        draw_pointer(p, *r.practice_pointer);
    }
    {
        QPainter p(&canvas);
        p.translate(-area.x, -area.y);  // drawing in display-frame pixels
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // Lines read from the left, also where a name in a right-to-left script follows "- ".
        p.setLayoutDirection(Qt::LeftToRight);
        if (!r.hidden) {
            const int dx1 = b.x1 + 1, dy1 = b.y1 + 1, dx2 = b.x2 - 2, dy2 = b.y2 - 2;

            // Inside the frame's ring: where panels may go.
            const QRect inside(QPoint(dx1 + 1, dy1 + 1), QPoint(dx2 - 1, dy2 - 1));

            if (glowing && r.training_mode && !r.training_lines.empty()) {
                std::vector<QPoint> at;
                for (std::size_t i = 0; i < r.training_lines.size(); ++i)
                    at.emplace_back(b.x1 + 5, b.y1 + 15 + 18 * static_cast<int>(i));
                panelled_lines(p, scaled(mono_, 0.5, false), at, r.training_lines, inside,
                               {255, 255, 255}, {10, 10, 10}, 1);
            }

            // Boxes the checklist keeps clear of.
            std::vector<QRect> keep_clear;
            // The light matters to tracking alone: with it off, no warning
            // stands over a picture nobody tracks (mostly a black one).
            const std::string warning =
                r.track_flag ? light_warning(r.light_score, r.light_issues) : "";
            if (!warning.empty()) {
                const QRect box = text_box(text_font_, warning);
                const QPoint corner(dx2 - box.width() - 5, dy2 - box.height() - 5);
                outlined(p, corner.x(), corner.y(), warning, {255, 80, 80}, {50, 0, 0});
                keep_clear.push_back(QRect(corner, box.size()).adjusted(-1, -1, 1, 1));
            }

            if (r.track_flag && !has_hands && !r.validator_text.empty() &&
                r.validator_text != PersonValidator::kReady) {
                const auto lines = hint_lines(r.validator_text);
                int y = b.y2 - 5;
                QRect hint;
                for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
                    const QRect box = text_box(text_font_, *it);
                    outlined(p, b.x1 + 5, y - box.height(), *it, {255, 255, 255}, {30, 25, 20});
                    hint |= QRect(QPoint(b.x1 + 5, y - box.height()), box.size());
                    y -= box.height() + 4;
                }
                keep_clear.push_back(hint.adjusted(-1, -1, 1, 1));
            }

            const auto values = config_.values();
            if (r.is_focused && values->default_show_shortcuts_on_focus &&
                values->default_window_size != "small" && !r.training_mode &&
                r.now - r.app_start_time < 12.0) {
                std::vector<QPoint> at;
                for (int i = 0; i < static_cast<int>(quick_start_lines().size()); ++i)
                    at.emplace_back(dx1 + 15, dy1 + 30 + 25 * i);
                panelled_lines(p, list_font_, at, quick_start_lines(), inside, {255, 255, 255},
                               {20, 15, 10}, 1);
            }

            const auto n = static_cast<int>(r.training_checklist.size());
            if (r.training_mode && n > 0) {
                // A gesture switched off or bound to other keys says so beside its name.
                std::vector<std::string> labels = r.training_checklist;
                for (auto& label : labels) {
                    const auto note = r.training_notes.find(label);
                    if (note != r.training_notes.end()) label += " [" + note->second + "]";
                }
                const ChecklistLayout& list = checklist(labels, b, keep_clear);
                for (const QRect& column : list.panels) panel(p, column);
                for (const auto& cell : list.cells) {
                    Rgb c = kOpenEntryColour;
                    if (cell.entry >= 0) {
                        const auto done =
                            r.training_completed.find(r.training_checklist[cell.entry]);
                        if (done != r.training_completed.end())
                            c = r.now - done->second < 0.5 ? Rgb{255, 190, 30} : Rgb{255, 255, 255};
                    }
                    shadowed(p, list_font_, cell.baseline.x(), cell.baseline.y(), cell.text, c,
                             {10, 10, 5}, 1, 1);
                }

                // The title, and the banner once every entry is done, on one panel.
                const QString title = QStringLiteral("TRAINING MODE");
                const QString banner = QStringLiteral("TRAINING COMPLETED!");
                const QFont title_font = scaled(mono_, 0.4, false);
                const QFont banner_font = scaled(mono_, 1.0, true);
                const bool completed = static_cast<int>(r.training_completed.size()) >= n;
                const int title_x = centred_x(title_font, title, dx1, dx2);
                const int banner_x = centred_x(banner_font, banner, dx1, dx2);
                QRect header = line_box(QFontMetrics(title_font), title_x, dy1 + 20, title, 1);
                if (completed)
                    header |= line_box(QFontMetrics(banner_font), banner_x, dy1 + 40, banner, 2);
                panel(p, panel_around(header, inside));
                shadowed(p, title_font, title_x, dy1 + 20, title, {255, 255, 255}, {10, 10, 5}, 1,
                         1);
                if (completed)
                    shadowed(p, banner_font, banner_x, dy1 + 40, banner, {255, pulse(r.now), 50},
                             {30, 25, 20}, 2, 2);
            }
        }
    }
    if (r.dwell && !r.hidden) {
        // Over the texts: the user waits for it wherever the cursor rests.
        QPainter p(&canvas);
        p.translate(-area.x, -area.y);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(QRect(trackpad.x, trackpad.y, trackpad.width, trackpad.height));
        draw_dwell_ring(p, *r.dwell);
    }
    return {frame, colour};
}

}  // namespace kelmtor
