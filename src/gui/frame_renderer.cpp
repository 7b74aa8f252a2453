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

namespace kelmtor {
namespace {

QColor qcolor(const Rgb& c) {
    return QColor(c[0], c[1], c[2]);
}

// A painter on the pixels of an RGB picture.
QImage wrap(cv::Mat& rgb) {
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), QImage::Format_RGB888);
}

// The monospaced font at the size a line-drawn font of this scale has on screen.
QFont scaled(const QFont& base, double scale, bool heavy) {
    QFont f(base);
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(26.0 * scale))));
    f.setWeight(heavy ? QFont::Bold : QFont::Normal);
    return f;
}

// Text placed by the left end of its baseline, with a shadow drawn first.
void shadowed(QPainter& p, const QFont& font, int x, int y, const std::string& text,
              const Rgb& colour, const Rgb& shadow, int shadow_dx, int shadow_dy) {
    p.setFont(font);
    const QString s = QString::fromStdString(text);
    p.setPen(qcolor(shadow));
    p.drawText(x + shadow_dx, y + shadow_dy, s);
    p.setPen(qcolor(colour));
    p.drawText(x, y, s);
}

// The tight box of a text in a font: width and height from its top to its bottom.
QRect text_box(const QFont& font, const std::string& text) {
    return QFontMetrics(font).tightBoundingRect(QString::fromStdString(text));
}

int centred_x(const QFont& font, const std::string& text, int left, int right) {
    const int w = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
    return left + (right - left - w) / 2;
}

// The skeleton of one hand: white bones and joints, as the tracker draws it.
void draw_hand(QPainter& p, const HandLandmarks& hand, int width, int height) {
    const auto at = [&](int i) {
        return QPointF(static_cast<int>(hand[i].x * static_cast<float>(width)),
                       static_cast<int>(hand[i].y * static_cast<float>(height)));
    };
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    for (const auto& [a, b] : HAND_CONNECTIONS) p.drawLine(at(a), at(b));
    p.drawLine(at(1), at(5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 21; ++i) p.drawEllipse(at(i), 5.0, 5.0);
}

}  // namespace

FrameRenderer::FrameRenderer(const ConfigManager& config, const std::filesystem::path& resource_dir)
    : config_(config), mono_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    const auto font_file = find_asset(resource_dir, "consola.ttf");
    const int id =
        QFontDatabase::addApplicationFont(QString::fromStdString(utf8_from_path(font_file)));
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
    if (!families.isEmpty()) mono_ = QFont(families.front());
    mono_.setStyleHint(QFont::Monospace);
    text_font_ = mono_;
    text_font_.setPixelSize(12);

    const cv::Mat bgr =
        cv::imread(utf8_from_path(find_asset(resource_dir, "K-logo-glass.png")), cv::IMREAD_COLOR);
    if (!bgr.empty()) cv::cvtColor(bgr, logo_image_, cv::COLOR_BGR2RGB);
}

void FrameRenderer::outlined(QPainter& p, int x, int y, const std::string& text, const Rgb& fill,
                             const Rgb& outline) {
    // Filling and stroking a text outline costs more than the rest of the
    // frame, and the same few texts stay for many frames: each is drawn once
    // onto a transparent picture that is then laid onto the frames. Laying
    // the finished text on at once blends as drawing it in place does.
    constexpr int kPad = 3;
    const std::string key = text + '\x1f' + std::to_string(fill[0]) + ',' +
                            std::to_string(fill[1]) + ',' + std::to_string(fill[2]) + '\x1f' +
                            std::to_string(outline[0]) + ',' + std::to_string(outline[1]) + ',' +
                            std::to_string(outline[2]);
    auto it = outlined_texts_.find(key);
    if (it == outlined_texts_.end()) {
        if (outlined_texts_.size() >= 64) outlined_texts_.clear();
        const QRect box = text_box(text_font_, text);
        QImage sprite(box.width() + 2 * kPad, box.height() + 2 * kPad,
                      QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter s(&sprite);
        s.setRenderHint(QPainter::Antialiasing, true);
        s.setRenderHint(QPainter::TextAntialiasing, true);
        QPainterPath path;
        path.addText(kPad - box.left(), kPad - box.top(), text_font_, QString::fromStdString(text));
        s.setPen(QPen(qcolor(outline), 2.0));
        s.setBrush(Qt::NoBrush);
        s.drawPath(path);
        s.setPen(Qt::NoPen);
        s.setBrush(qcolor(fill));
        s.drawPath(path);
        s.end();
        it = outlined_texts_.emplace(key, std::move(sprite)).first;
    }
    p.drawImage(x - kPad, y - kPad, it->second);
}

int FrameRenderer::pulse(double now) {
    return static_cast<int>(120.0 + 100.0 * std::sin(6.0 * now));
}

std::pair<Rgb, bool> FrameRenderer::get_bbox_color(const GlowRequest& glow, bool mediapipe_crashed,
                                                   const ModifierSet& active_modifiers,
                                                   bool is_3fp_ready, bool is_focused,
                                                   double app_start_time, double now) {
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
            const int g = static_cast<int>(255.0 * (0.2 + 0.8 * (std::sin(6.0 * now) + 1.0) / 2.0));
            return {{g, g, g}, false};
        }
        return {{255, 255, 255}, false};
    }
    return {{120, 100, 80}, false};
}

std::string FrameRenderer::light_warning(int score, const std::vector<std::string>& issues) {
    if (!issues.empty()) {
        std::string text = "ISSUE: ";
        for (std::size_t i = 0; i < issues.size(); ++i) text += (i ? " & " : "") + issues[i];
        return text;
    }
    return score <= 1 ? "POOR LIGHT: Adjust room lighting" : "";
}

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

cv::Mat FrameRenderer::build_background(int w, int h, const TrackpadBox& bbox) const {
    cv::Mat black(h, w, CV_8UC3, cv::Scalar::all(0));
    if (logo_image_.empty()) return black;
    const int target_h = static_cast<int>(0.3 * h);
    const int target_w =
        static_cast<int>(target_h * (static_cast<double>(logo_image_.cols) / logo_image_.rows));
    const int y_off = bbox.y1 + (bbox.y2 - bbox.y1 - target_h) / 2;
    const int x_off = bbox.x1 + (bbox.x2 - bbox.x1 - target_w) / 2;
    // A logo that does not fit inside the frame leaves the background black.
    if (target_w < 2 || target_h < 2 || x_off < 0 || y_off < 0 || x_off + target_w > w ||
        y_off + target_h > h)
        return black;

    cv::Mat tiny, smooth;
    cv::resize(logo_image_, tiny, cv::Size(32, 32), 0, 0, cv::INTER_AREA);
    cv::resize(tiny, smooth, cv::Size(target_w, target_h), 0, 0, cv::INTER_LINEAR);
    // The border mean of the tiny logo fills the inside; the outermost ring of
    // the smooth logo stays, so that the streaks outward continue its edge.
    cv::Scalar sum =
        cv::sum(tiny.row(0)) + cv::sum(tiny.row(31)) + cv::sum(tiny.col(0)) + cv::sum(tiny.col(31));
    const cv::Scalar mean(static_cast<int>(sum[0] / 128), static_cast<int>(sum[1] / 128),
                          static_cast<int>(sum[2] / 128));
    cv::Mat patch(target_h, target_w, CV_8UC3, mean);
    smooth.row(0).copyTo(patch.row(0));
    smooth.row(target_h - 1).copyTo(patch.row(target_h - 1));
    smooth.col(0).copyTo(patch.col(0));
    smooth.col(target_w - 1).copyTo(patch.col(target_w - 1));
    cv::Mat background;
    cv::copyMakeBorder(patch, background, y_off, h - target_h - y_off, x_off, w - target_w - x_off,
                       cv::BORDER_REPLICATE);
    cv::Mat logo;
    cv::resize(logo_image_, logo, cv::Size(target_w, target_h), 0, 0, cv::INTER_AREA);
    logo.copyTo(background(cv::Rect(x_off, y_off, target_w, target_h)));
    return background;
}

cv::Mat FrameRenderer::get_custom_bg(int width, int height, const TrackpadBox& bbox, bool focused) {
    if (!focused) return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
    return background(width, height, bbox).clone();
}

const cv::Mat& FrameRenderer::background(int width, int height, const TrackpadBox& bbox) {
    const auto key = std::make_tuple(width, height, bbox.x1, bbox.y1, bbox.x2, bbox.y2);
    auto it = resized_bgs_.find(key);
    if (it == resized_bgs_.end())
        it = resized_bgs_.emplace(key, build_background(width, height, bbox)).first;
    return it->second;
}

std::pair<cv::Mat, Rgb> FrameRenderer::render_frame(const RenderRequest& r) {
    const int w = r.image.cols;
    const int h = r.image.rows;
    const cv::Rect full(0, 0, w, h);
    const cv::Rect area = r.region.empty() ? full : r.region & full;
    cv::Mat frame;
    if (r.show_window_flag && r.image.type() == CV_8UC3) {
        r.image(area).copyTo(frame);
    } else if (r.show_window_flag || !r.is_focused) {
        frame = cv::Mat(area.size(), CV_8UC3, cv::Scalar::all(0));
    } else {
        background(w, h, r.bbox)(area).copyTo(frame);
    }
    const auto [colour, glowing] =
        get_bbox_color(r.glow, r.mediapipe_crashed, r.active_modifiers, r.is_3fp_ready,
                       r.is_focused, r.app_start_time, r.now);
    const auto& b = r.bbox;
    const bool has_hands = r.results && !r.results->empty();

    QImage canvas = wrap(frame);
    {
        QPainter p(&canvas);
        p.translate(-area.x, -area.y);  // drawing in display-frame pixels
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        if (!r.hidden) {
            const int dx1 = b.x1 + 1, dy1 = b.y1 + 1, dx2 = b.x2 - 2, dy2 = b.y2 - 2;
            // The trackpad frame: the outermost pixel ring of what the preview shows.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(qcolor(colour), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(QPoint(dx1, dy1), QPoint(dx2 - 1, dy2 - 1)));
            p.setRenderHint(QPainter::Antialiasing, true);

            if (glowing && r.training_mode && !r.training_lines.empty()) {
                const QFont f = scaled(mono_, 0.5, false);
                for (std::size_t i = 0; i < r.training_lines.size(); ++i)
                    shadowed(p, f, b.x1 + 5, b.y1 + 15 + 18 * static_cast<int>(i),
                             r.training_lines[i], {255, 255, 255}, {10, 10, 10}, 1, 1);
            }

            const std::string warning = light_warning(r.light_score, r.light_issues);
            if (!warning.empty()) {
                const QRect box = text_box(text_font_, warning);
                outlined(p, dx2 - box.width() - 5, dy2 - box.height() - 5, warning, {255, 80, 80},
                         {50, 0, 0});
            }

            if (r.track_flag && !has_hands && !r.validator_text.empty() &&
                r.validator_text != "MediaPipe Validator Ready") {
                const auto lines = hint_lines(r.validator_text);
                int y = b.y2 - 5;
                for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
                    const int lh = text_box(text_font_, *it).height();
                    outlined(p, b.x1 + 5, y - lh, *it, {255, 255, 255}, {30, 25, 20});
                    y -= lh + 4;
                }
            }

            const auto values = config_.values();
            if (r.is_focused && values->default_show_shortcuts_on_focus == "1" &&
                values->default_window_size != "small" && !r.training_mode &&
                r.now - r.app_start_time < 12.0) {
                const QFont f = scaled(mono_, 0.45, false);
                int y = dy1 + 30;
                for (const auto& line : quick_start_lines()) {
                    p.setFont(f);
                    p.setPen(QColor(20, 15, 10));
                    p.drawText(dx1 + 16, y + 1, QString::fromStdString(line));
                    p.setPen(Qt::white);
                    p.drawText(dx1 + 15, y, QString::fromStdString(line));
                    y += 25;
                }
            }

            const auto n = static_cast<int>(r.training_checklist.size());
            if (r.training_mode && n > 0) {
                const int midpoint = (n + 1) / 2;
                const QFont f = scaled(mono_, 0.45, false);
                for (int i = 0; i < n; ++i) {
                    const auto& name = r.training_checklist[i];
                    const int x = i < midpoint ? dx1 + 20 : dx2 - 200;
                    const int y = dy1 + 75 + 17 * (i % midpoint);
                    Rgb c{90, 70, 50};
                    const auto done = r.training_completed.find(name);
                    if (done != r.training_completed.end())
                        c = r.now - done->second < 0.5 ? Rgb{255, 190, 30} : Rgb{255, 255, 255};
                    shadowed(p, f, x, y, "- " + name, c, {10, 10, 5}, 1, 1);
                }
                const QFont title = scaled(mono_, 0.4, false);
                shadowed(p, title, centred_x(title, "TRAINING MODE", dx1, dx2), dy1 + 20,
                         "TRAINING MODE", {255, 255, 255}, {10, 10, 5}, 1, 1);
                if (static_cast<int>(r.training_completed.size()) >= n) {
                    const QFont big = scaled(mono_, 1.0, true);
                    shadowed(p, big, centred_x(big, "TRAINING COMPLETED!", dx1, dx2), dy1 + 40,
                             "TRAINING COMPLETED!", {255, pulse(r.now), 50}, {30, 25, 20}, 2, 2);
                }
            }
        }

        if (r.track_flag && has_hands && r.show_skeleton_flag) {
            // The skeleton lies above every text, and inside the trackpad region
            // unless the window is hidden.
            if (!r.hidden) p.setClipRect(QRect(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1));
            for (const auto& hand : r.results->multi_hand_landmarks) draw_hand(p, hand, w, h);
        }
    }
    return {frame, colour};
}

}  // namespace kelmtor
