#pragma once
// Builds the main window in a temporary program folder (the tests of the window).
#include "browser/ClosingBrowser.h"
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
    // As the program's entry ends: the window goes, then the browser its close left is ended,
    // then the log closes.
    void destroy();

    // Where the window's close leaves the browser's process, as the entry holds it.
    ClosingBrowser closingBrowser;

  private:
    std::unique_ptr<TForm1> form_;
};

} // namespace testsupport
