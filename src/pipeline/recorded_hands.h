#pragma once

#include <string>
#include <vector>

#include "vision/hand_results.h"

namespace kelmtor {

// Hands recorded frame by frame in the form `kelmtor-track --video` prints:
// {"results": [{"hands": [{"label", "score", "landmarks": [[x, y, z] x 21],
// "world": [...]}, ...]}, ...]}, one entry per frame in order, the landmarks
// normalised to the whole camera frame, unmirrored. An entry with an "error"
// (a picture the tool could not read) has no hands.
class RecordedHands {
  public:
    // Throws std::runtime_error, naming the file, when it cannot be read or is
    // not of that form.
    static RecordedHands load(const std::string& file);
    static RecordedHands parse(const std::string& text);

    std::size_t size() const { return frames_.size(); }
    // The hands of frame `index`; none beyond the last entry.
    HandResults frame(std::size_t index) const;

  private:
    std::vector<HandResults> frames_;
};

}  // namespace kelmtor
