#pragma once

#include "pipeline/hands_data.h"

namespace kelmtor {

// Where the hands of a training-mode pass go: the training checklist names
// each hand's role and pose. It acts on nothing on the desktop.
class TrainingRoute {
  public:
    virtual ~TrainingRoute() = default;
    virtual void scan(const HandsData& hands) = 0;
};

}  // namespace kelmtor
