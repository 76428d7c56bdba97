#pragma once
// The API key of the last page request of this program run (empty until the first one); the
// filings report run sends it as its bearer key.
#include <QString>

extern QString g_ChatApiKey;
