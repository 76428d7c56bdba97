#pragma once
// Whether a navigation's error names a page that could not be loaded. A load that was
// cancelled (a stop, a later navigation, a download taking its place) has not failed, and
// neither has a page that came with an HTTP error status: it is a loaded page.
#include <QString>

bool IsNavigationFailure(const QString& errorText, bool canceled = false);
