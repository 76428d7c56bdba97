#pragma once
// Page captures whose data has been asked for and not yet written.
#include <QString>

extern int g_PendingPdfId;
extern QString g_PendingPdfPath;
extern int g_PendingPngId;
extern QString g_PendingPngPath;
