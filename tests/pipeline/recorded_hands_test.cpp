// Hands recorded by kelmtor-track, read back frame by frame.
#include "pipeline/recorded_hands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

// Builds recordings as JSON text, reads them through RecordedHands and checks the hands of each
// frame, then checks that unusable files are refused. The helper puts one point in all 21 landmark
// places, so checking a single landmark is enough, and a different x tells the hands apart.
std::string hand_json(const char* label, float x) {
    nlohmann::json points = nlohmann::json::array();
    for (int i = 0; i < 21; ++i) points.push_back({x, 0.25, -0.01});
    return nlohmann::json{
        {"label", label}, {"score", 0.9}, {"landmarks", points}, {"world", points}}
        .dump();
}

// Frames in order: one hand, none, two, a picture the tool could not read.
TEST(RecordedHands, ReadsEachFramesHandsInOrder) {
    const RecordedHands r = RecordedHands::parse(
        "{\"results\":[{\"file\":\"a#000\",\"width\":640,\"height\":480,\"hands\":[" +
        hand_json("Left", 0.5f) +
        "]},{\"file\":\"a#001\",\"width\":640,\"height\":480,\"hands\":[]},"
        "{\"file\":\"a#002\",\"hands\":[" +
        hand_json("Right", 0.25f) + "," + hand_json("Left", 0.75f) +
        "]},{\"file\":\"b.png\",\"error\":\"cannot read the picture\"}]}");
    // The entry with an error still counts as a frame, so frame numbers keep matching the places
    // in the file.
    ASSERT_EQ(r.size(), 4u);
    const HandResults first = r.frame(0);
    ASSERT_EQ(first.size(), 1u);
    // 20 is the last of the 21 landmarks, so the whole hand must have been read.
    EXPECT_FLOAT_EQ(first.multi_hand_landmarks[0][20].x, 0.5f);
    EXPECT_FLOAT_EQ(first.multi_hand_landmarks[0][20].y, 0.25f);
    EXPECT_FLOAT_EQ(first.multi_hand_landmarks[0][20].z, -0.01f);
    EXPECT_EQ(first.multi_handedness[0][0].label, "Left");
    EXPECT_TRUE(r.frame(1).empty());
    ASSERT_EQ(r.frame(2).size(), 2u);
    EXPECT_EQ(r.frame(2).multi_handedness[1][0].label, "Left");
    EXPECT_TRUE(r.frame(3).empty()) << "an unreadable picture has no hands";
    EXPECT_TRUE(r.frame(4).empty()) << "beyond the last entry";
}

TEST(RecordedHands, WhatIsNotTheToolsOutputIsRefusedWithItsName) {
    test::TempDir dir;
    // This is valid JSON of the right outline, but the hand has one landmark where 21 are needed.
    const std::string short_hand =
        "{\"results\":[{\"hands\":[{\"label\":\"Left\",\"landmarks\":[[0.1,0.2,0]]}]}]}";
    for (const std::string& text : {std::string("not json"), std::string("[1, 2]"),
                                    std::string("{\"results\": 3}"), short_hand}) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // load reads it. Each round replaces the previous text.
        std::ofstream(dir / "hands.json") << text;
        try {
            RecordedHands::load((dir / "hands.json").string());
            // Reached only when load returns without throwing; the loop then goes on to the
            // remaining texts.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("hands.json"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(RecordedHands::load((dir / "missing.json").string()), std::runtime_error);
}

}  // namespace
}  // namespace kelmtor
