#pragma once
// The script step that waits for work done beside the step runner (the compliance review a page
// asks for): the work marks the step as waiting and releases it once done.
class WaitingStep {
  public:
    virtual ~WaitingStep() = default;

    // The current script step waits.
    virtual void SetStepWaiting() = 0;
    // Clears the step's wait and posts WM_APP_ADVANCE, so the script runner goes on.
    virtual void ReleaseStep() = 0;
};
