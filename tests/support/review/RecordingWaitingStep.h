#pragma once
// A stand-in for the script step the compliance review holds, which records its wait and
// every release.
#include "core/WaitingStep.h"

namespace testsupport {

class RecordingWaitingStep : public WaitingStep {
  public:
    void SetStepWaiting() override { stepWaiting = true; }
    void ReleaseStep() override {
        stepWaiting = false;
        ++advancesPosted;
    }

    bool stepWaiting = false;
    int advancesPosted = 0;
};

} // namespace testsupport
