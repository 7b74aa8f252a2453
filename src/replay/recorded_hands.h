#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "vision/hand_results.h"

namespace kelmtor {

// Hands recorded frame by frame in the form `kelmtor-track --video` prints:
// {"results": [{"hands": [{"label", "score", "landmarks": [[x, y, z] x 21],
// "world": [...]}, ...]}, ...]}, one entry per frame in order, the landmarks
// normalised to the whole camera frame, unmirrored. An entry with an "error"
// (a picture the tool could not read) has no hands.
//
// Every coordinate must be a finite number near the frame (x and y from -1 to
// 2, z from -3 to 3; world landmarks within 10 m), else the entry is refused
// by its place. The file is read entry by entry, so its hands take about a
// fifth of its size in memory; files over 1 GB are refused before reading.
class RecordedHands {
  public:
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;
    static constexpr std::size_t kMaxHands = 16;  // in one entry

    // Throws std::runtime_error, naming the file (and the entry and landmark
    // at fault), when it cannot be read or is not of that form.
    static RecordedHands load(const std::string& file);
    static RecordedHands parse(const std::string& text);
    static RecordedHands parse(std::istream& in);

    std::size_t size() const { return frames_.size(); }
    // The hands of frame `index`; none beyond the last entry.
    HandResults frame(std::size_t index) const;

  private:
    std::vector<HandResults> frames_;
};

}  // namespace kelmtor
