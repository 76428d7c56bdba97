#pragma once
// Builds the main window in a temporary program folder (the tests of the window).
#include "tests/support/core/ProgramFolderFixture.h"

#include <memory>

class TForm1;

namespace testsupport {

class FormFixture : public ProgramFolderFixture {
  public:
    FormFixture() = default;
    ~FormFixture();

    // Constructs the window (and runs its create handler) in dir.
    TForm1* build(bool runCreateHandler = true);
    void destroy();

  private:
    std::unique_ptr<TForm1> form_;
};

} // namespace testsupport
