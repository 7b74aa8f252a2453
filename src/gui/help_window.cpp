/*
 * Puts together the text of the help window and shows it in two or three columns. Two lists are
 * fixed, while pointer_help and gestures_in_force turn the current settings and bindings into
 * lines that the caller passes to the constructor. The window keeps no link to those settings, so
 * it shows them as they were when it was built. Below the columns comes a link to the guide if its
 * file exists; following it leads to show_guide, which creates the guide window on demand and
 * reuses it while it is open.
 */
#include "gui/help_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

namespace kelmtor {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Neighbouring literals without a comma between them join into one entry, as for
// Pause / Resume.
const std::vector<std::string>& HelpWindow::common_gestures() {
    static const std::vector<std::string> list{
        "Pointer: Index finger extended",
        "Left Click / Drag: Thumb tip near middle finger joint",
        "Right Click: Thumb + Pinky pinched, Index + Middle out",
        "Double Click: Middle finger out, Thumb taps Ring finger",
        "Pause / Resume: Vulcan salute (Index + Middle and Ring + Pinky, apart in a V), "
        "held briefly",
        "Focus Toggle: Thumb + Ring pinched, others extended",
        "Scroll Mode: Shaka (Thumb + Pinky out), tilt hand",
        "Minimize Window: 3 Finger Pinch (Thumb, Index, Middle)",
        "Quick Alt-Tab: Horns (Index + Pinky out)",
        "Alt-Tab Menu: Spider-Man (Thumb + Index + Pinky out)",
    };
    return list;
}

const std::vector<std::string>& HelpWindow::keyboard_shortcuts() {
    static const std::vector<std::string> list{
        "Alt+H: Global Focus / Toggle Transparency",
        "R: Show this Gestures/Shortcuts Window",
        "S: Open Settings Window",
        "V: Toggle Background Video (Camera Feed)",
        "Z: Toggle Transparency Mode",
        "M: Minimize Application",
        "T: Toggle Hand Tracking On/Off",
        "K: Toggle Skeleton Overlay",
        "C: Toggle Raw Camera Feed",
        "X: Exit Application",
    };
    return list;
}

namespace {

// "1 s", "1.5 s": a time as the settings window shows it.
std::string seconds_text(double seconds) {
    // Three significant digits without trailing zeros: 2.0 gives "2 s" and 1.234 gives "1.23 s".
    // From 1000 on, this format switches to exponents.
    return QString::number(seconds, 'g', 3).toStdString() + " s";
}

}  // namespace

// Returns one to three lines: the dwell click has a line whether it is on or off, while the other
// two appear only when they apply.
std::vector<std::string> pointer_help(const Settings& s) {
    std::vector<std::string> lines;
    if (s.default_dwell_click) {
        lines.push_back("Dwell Click: hold the pointer still (within " +
                        std::to_string(s.default_dwell_radius) + " px) for " +
                        seconds_text(s.default_dwell_seconds) +
                        ": the ring on the preview fills, then it clicks once; move the pointer "
                        "before the next");
    } else {
        lines.push_back("Dwell Click (switched on in Settings): hold the pointer still to click");
    }
    // The aid gets no line with the "classic" filter, even when its strength is above zero.
    if (s.default_pointer_filter != "classic" && s.default_precision_aid > 0)
        lines.push_back("Small Targets: slow down near them; the pointer slows down more (" +
                        std::to_string(static_cast<int>(s.default_precision_aid * 100 + 0.5)) +
                        " % precision aid)");
    if (s.default_pause_for_real_input)
        lines.push_back("Real Mouse / Keyboard: the hands pause while you use them, for " +
                        seconds_text(s.default_pause_seconds) + " after the last use");
    return lines;
}

// Keeps the order of gesture_table(). The keys are added only for a gesture that is on and has a
// chord, so "off" hides a chord that is still stored.
std::vector<std::string> gestures_in_force(const GestureBindings& b) {
    std::vector<std::string> lines;
    for (const auto& g : gesture_table()) {
        std::string line = std::string(g.name) + ": ";
        if (!b.on(g.id)) {
            line += "off";
        } else {
            line += g.action;
            if (!b.chord(g.id).empty()) line += " (" + key_chord_text(b.chord(g.id)) + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

HelpWindow::HelpWindow(QWidget* parent, const std::filesystem::path& guide,
                       const std::vector<std::string>& gestures,
                       const std::vector<std::string>& pointer)
    : QDialog(parent) {
    setWindowTitle("Training - Gestures & Shortcuts");
    setModal(true);
    // Room for the pointer's lines under the common gestures.
    setFixedSize(gestures.empty() ? 850 : 1200, pointer.empty() ? 450 : 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 10);
    auto* columns = new QGridLayout;
    columns->setHorizontalSpacing(10);
    outer->addLayout(columns, 1);
    QFont title_font;
    title_font.setPointSize(11);
    title_font.setBold(true);
    QFont entry_font;
    entry_font.setPointSize(10);
    entry_font.setBold(false);
    // Builds one titled column with a bullet per entry. It captures by reference and is called
    // only within this constructor.
    const auto group = [&](const char* title, const std::vector<std::string>& entries, int column) {
        auto* g = new QGroupBox(title, this);
        g->setFont(title_font);
        auto* v = new QVBoxLayout(g);
        v->setContentsMargins(15, 10, 15, 10);
        for (const auto& e : entries) {
            auto* label = new QLabel(QString::fromUtf8("\u2022  ") + QString::fromStdString(e), g);
            // Children take over the group box's font, so without this the entries would show in
            // the bold title font.
            label->setFont(entry_font);
            label->setWordWrap(true);
            label->setMaximumWidth(350);
            v->addWidget(label);
        }
        // Takes the spare height, so that short lists stay at the top of their box.
        v->addStretch(1);
        columns->addWidget(g, 0, column);
    };
    // A copy, since the shared list must not grow by the pointer lines each time the window is
    // opened.
    std::vector<std::string> common = common_gestures();
    common.insert(common.end(), pointer.begin(), pointer.end());
    group("Common Gestures", common, 0);
    group("Keyboard Shortcuts", keyboard_shortcuts(), 1);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    if (!gestures.empty()) {
        // The bindings of the settings' "Gestures" page, as they are now.
        auto* g = new QGroupBox("Gestures in Force", this);
        g->setFont(title_font);
        auto* v = new QVBoxLayout(g);
        v->setContentsMargins(15, 10, 5, 10);
        auto* scroll = new QScrollArea(g);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Long lines wrap within the column rather than run past its edge.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QLabel(scroll);
        list->setFont(entry_font);
        list->setObjectName("gestures_in_force");
        list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        list->setWordWrap(true);
        QStringList lines;
        for (const auto& line : gestures) lines << QString::fromStdString(line);
        // All gestures go into one label, a line each, so the scroll area has a single widget to
        // scroll.
        list->setText(lines.join("\n"));
        scroll->setWidget(list);
        v->addWidget(scroll);
        columns->addWidget(g, 0, 2);
        columns->setColumnStretch(2, 1);
    }

    // With an error code, exists() does not throw; a path that cannot be checked counts as absent,
    // and link_ then stays null.
    std::error_code ec;
    if (std::filesystem::exists(guide, ec)) {
        auto* link = new QLabel(
            "<a href=\"guide\" style=\"color: blue;\">Watch Training Video / "
            "Visit Website</a>",
            this);
        link->setCursor(Qt::PointingHandCursor);
        // The path is captured by value, because the constructor's reference may be gone by the
        // time the link is clicked.
        connect(link, &QLabel::linkActivated, this, [this, guide] { show_guide(guide); });
        outer->addWidget(link, 0, Qt::AlignHCenter);
        link_ = link;
    }
    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, [this] { accept(); });
    outer->addWidget(close, 0, Qt::AlignHCenter);
}

// WA_DeleteOnClose destroys the guide window when it closes and the QPointer then turns null, so
// the next click builds a new one. While it is still open, a click only brings it to the front.
void HelpWindow::show_guide(const std::filesystem::path& guide) {
    // Opened without a nested event loop, over this window, once at a time.
    if (!guide_) {
        guide_ = new GuideWindow(this, guide);
        guide_->setAttribute(Qt::WA_DeleteOnClose);
    }
    guide_->open();
    guide_->raise();
}

}  // namespace kelmtor
