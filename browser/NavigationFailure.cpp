#include "browser/NavigationFailure.h"

bool IsNavigationFailure(const QString& errorText, bool canceled) {
    if (canceled || errorText.isEmpty())
        return false;
    return errorText != QLatin1String("net::ERR_ABORTED") &&
           errorText != QLatin1String("net::ERR_HTTP_RESPONSE_CODE_FAILURE");
}
