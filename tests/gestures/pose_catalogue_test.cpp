// The pose catalogue and the gesture table that links each gesture to its poses.
#include "gestures/pose_catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "actions/key_chord.h"

namespace kelmtor {
namespace {

// Every pose once, in the order of its id; every pose a hand can show has a
// test, the idle names none; a modifier pose holds keys by its name.
TEST(PoseCatalogue, OneRowPerPoseInTheOrderOfItsId) {
    const auto& catalogue = pose_catalogue();
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const auto& p = catalogue[i];
        EXPECT_EQ(static_cast<std::size_t>(p.id), i) << p.name << ": rows follow PoseId";
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        // No test recognises a pinch zoom yet: it stands on the checklist only.
        EXPECT_EQ(p.test == nullptr, p.kind == PoseKind::idle || p.id == PoseId::pinch_zoom)
            << p.name;
        EXPECT_TRUE(p.status_place == 0 || p.holds_cursor) << p.name << " names only what holds";
        if (p.kind == PoseKind::modifier) {
            for (const auto& key : modifier_keys(p.id))
                EXPECT_TRUE(key == "ALT" || key == "CTRL" || key == "SHIFT" || key == "WIN")
                    << p.name;
        }
    }
    EXPECT_EQ(catalogue.size(), static_cast<std::size_t>(PoseId::mode_active) + 1);
    EXPECT_EQ(modifier_keys(PoseId::alt_ctrl_shift),
              (std::vector<std::string>{"ALT", "CTRL", "SHIFT"}));
}

TEST(GestureTable, OneRowPerGestureWithUniqueKeysAndReadableChords) {
    const auto& table = gesture_table();
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& g = table[i];
        EXPECT_EQ(static_cast<std::size_t>(g.id), i) << g.key << ": rows follow GestureId";
        EXPECT_TRUE(keys.insert(g.key).second) << g.key;
        EXPECT_EQ(find_gesture(g.key), &g);
        EXPECT_FALSE(g.name.empty()) << g.key;
        if (!g.default_chord.empty()) {
            EXPECT_TRUE(parse_key_chord(g.default_chord).has_value()) << g.key;
        }
    }
    EXPECT_EQ(table.size(), static_cast<std::size_t>(GestureId::modifier_shift) + 1);
    EXPECT_EQ(find_gesture("PASTE"), &gesture_info(GestureId::paste));
    EXPECT_EQ(find_gesture("pastee"), nullptr);
}

// A held shortcut sends a chord when its pose has been held, and the pose
// holds the cursor meanwhile: a held pose that moved or clicked the pointer
// would act twice.
TEST(GestureTable, AHeldShortcutHasAChordAndAPoseThatHoldsTheCursor) {
    int held = 0;
    for (const auto& g : gesture_table()) {
        if (g.handler != GestureHandler::held_shortcut) {
            EXPECT_TRUE(g.shortcut.empty()) << g.key;
            continue;
        }
        ++held;
        EXPECT_FALSE(g.shortcut.empty()) << g.key;
        EXPECT_FALSE(g.default_chord.empty()) << g.key;
        ASSERT_EQ(g.poses.size(), 1u) << g.key;
        EXPECT_EQ(pose_info(g.poses.front()).kind, PoseKind::hand) << g.key;
        EXPECT_TRUE(pose_info(g.poses.front()).holds_cursor) << g.key;
    }
    EXPECT_EQ(held, 3);
}

// The built-in checklist is the catalogue's entries in its order, a gesture's
// poses side by side: Enter's curled pose beside its ready pose, although the
// d-pad is tried between them.
TEST(PoseCatalogue, TheBuiltInChecklistKeepsAGesturesPosesTogether) {
    EXPECT_EQ(builtin_checklist(), (std::vector<std::string>{"Spider-Man (Alt-Tab Menu)",
                                                             "Horns (Quick Alt-Tab)",
                                                             "V-Sign (Paste)",
                                                             "Pinky-Ring V (Copy)",
                                                             "Pinky Only (Esc)",
                                                             "3FP Ready",
                                                             "3FP Pinch",
                                                             "Enter (Ready)",
                                                             "Enter (Curled)",
                                                             "DPad (UP)",
                                                             "DPad (DOWN)",
                                                             "DPad (LEFT)",
                                                             "DPad (RIGHT)",
                                                             "Vulcan (Salute)",
                                                             "Play/Pause",
                                                             "Pinch Zoom",
                                                             "Focus Toggle",
                                                             "Double Click",
                                                             "Right Click",
                                                             "Left Click (Hold)",
                                                             "Shift (Scroll Mode)",
                                                             "Fist",
                                                             "Open Palm",
                                                             "Normal Pointer",
                                                             "ALT+CTRL+SHIFT",
                                                             "ALT+CTRL",
                                                             "ALT+SHIFT",
                                                             "CTRL+SHIFT",
                                                             "WIN",
                                                             "ALT",
                                                             "CTRL",
                                                             "SHIFT",
                                                             "Mode Active"}));
}

}  // namespace
}  // namespace kelmtor
