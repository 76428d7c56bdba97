/*
 * Builds the window for a test and takes it down again; build() starts with destroy(), so a second
 * window never overlaps the first or its logs.
 */
#include "tests/support/core/FormFixture.h"

#include "core/Log.h"
#include "shell/MainWindow.h"

namespace testsupport {

FormFixture::~FormFixture() {
    destroy();
}

TForm1* FormFixture::build(bool runCreateHandler) {
    destroy();
    form_ = std::make_unique<TForm1>(closingBrowser);
    if (runCreateHandler)
        form_->FormCreate();
    return form_.get();
}

void FormFixture::destroy() {
    form_.reset();
    closingBrowser.End();
    CloseLogStream();
    CloseDataLogStream();
}

} // namespace testsupport
