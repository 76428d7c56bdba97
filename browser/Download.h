#pragma once
// The file download action of the page.
#include <QString>

// Fetches the URL (http and https only) into the file while the call runs; a path without a
// folder goes to "out" of the program folder. Every outcome is logged; throws nothing.
void DownloadFile(const QString& url, const QString& path, const QString& programFolder);
