// Hands recorded by kelmtor-track, read back frame by frame.
#include "replay/recorded_hands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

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
    ASSERT_EQ(r.size(), 4u);
    const HandResults first = r.frame(0);
    ASSERT_EQ(first.size(), 1u);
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
    const std::string short_hand =
        "{\"results\":[{\"hands\":[{\"label\":\"Left\",\"landmarks\":[[0.1,0.2,0]]}]}]}";
    for (const std::string& text : {std::string("not json"), std::string("[1, 2]"),
                                    std::string("{\"results\": 3}"), short_hand}) {
        std::ofstream(dir / "hands.json") << text;
        try {
            RecordedHands::load((dir / "hands.json").string());
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("hands.json"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(RecordedHands::load((dir / "missing.json").string()), std::runtime_error);
}

// A hand whose landmark 8 (or its world landmark 8) has one number replaced.
std::string hand_with(const std::string& at, const std::string& number) {
    std::string points;
    for (int i = 0; i < 21; ++i) {
        const bool here = i == 8;
        points += std::string(i ? "," : "") + "[" + (here && at == "x" ? number : "0.5") + "," +
                  (here && at == "y" ? number : "0.25") + "," + (here && at == "z" ? number : "0") +
                  "]";
    }
    std::string world;
    for (int i = 0; i < 21; ++i)
        world +=
            std::string(i ? "," : "") + "[" + (i == 8 && at == "world" ? number : "0.01") + ",0,0]";
    return "{\"label\":\"Left\",\"score\":0.9,\"landmarks\":[" + points + "],\"world\":[" + world +
           "]}";
}

struct BadNumber {
    const char* name;
    std::string at;  // "x", "y", "z" of landmark 8, or "world" (its world x)
    std::string number;
    std::string said;
    // The place named: the landmark, or only the entry when the number cannot
    // even be read as one.
    std::string where = "entry 1 (frame 1), hand 1, ";
};

std::ostream& operator<<(std::ostream& out, const BadNumber& c) {
    return out << c.name;
}

class ABadCoordinate : public ::testing::TestWithParam<BadNumber> {};

// Numbers a tracker never gives (which would overflow the pose geometry's
// whole pixels and make up poses) are refused with the entry, hand and
// landmark that hold them; the good entries before them do not matter.
TEST_P(ABadCoordinate, IsRefusedByItsPlace) {
    const BadNumber& c = GetParam();
    const std::string good = hand_with("x", "0.5");
    const std::string text = "{\"results\":[{\"hands\":[" + good + "]},{\"hands\":[" + good + "," +
                             hand_with(c.at, c.number) + "]}]}";
    try {
        RecordedHands::parse(text);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.where), std::string::npos) << what;
        EXPECT_NE(what.find(c.said), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecordedHands, ABadCoordinate,
    ::testing::Values(
        BadNumber{"Infinite", "x", "1e400", "number overflow", "entry 1 (frame 1)"},
        BadNumber{"Huge", "y", "1e30", "normalised landmark 8: y = 1e+30 lies outside -1 to 2"},
        BadNumber{"FarLeft", "x", "-3.5", "normalised landmark 8: x = -3.5 lies outside -1 to 2"},
        BadNumber{"DeepZ", "z", "-1000", "landmark 8: z = -1000 lies outside -3 to 3"},
        BadNumber{"WorldFarAway", "world", "2e9", "world landmark 8: x = "},
        BadNumber{"NotANumber", "x", "\"left\"", "landmark 8: x is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers at the edges of what a hand partly out of the picture gives are read.
TEST(RecordedHands, HandsPartlyOutOfThePictureAreRead) {
    const RecordedHands r =
        RecordedHands::parse("{\"results\":[{\"hands\":[" + hand_with("x", "-0.999") + "," +
                             hand_with("y", "1.999") + "]}]}");
    ASSERT_EQ(r.frame(0).size(), 2u);
    EXPECT_FLOAT_EQ(r.frame(0).multi_hand_landmarks[0][8].x, -0.999f);
}

// The file is not read at all past a size; within it, an entry with more hands
// than any tracker finds is refused by its place.
TEST(RecordedHands, ALimitOnWhatAFileMayHold) {
    test::TempDir dir;
    const auto big = dir / "big.json";
    std::ofstream(big) << "{";
    std::filesystem::resize_file(big, RecordedHands::kMaxFileBytes + 1);  // sparse: no disk used
    try {
        RecordedHands::load(big.string());
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("landmark files of at most 1024 MB are read"),
                  std::string::npos)
            << e.what();
    }
    std::string many;
    for (std::size_t i = 0; i <= RecordedHands::kMaxHands; ++i) {
        if (i) many += ',';
        many += hand_json("Left", 0.5f);
    }
    EXPECT_THROW(RecordedHands::parse("{\"results\":[{\"hands\":[" + many + "]}]}"),
                 std::runtime_error);
}

}  // namespace
}  // namespace kelmtor
