#pragma once
// The program's one trace channel: the status bar and, while file logging is on, the
// day's log file.
#include <QString>

// Callable from any thread; never throws.
void WriteLog(const QString& text);

// The log file of the start day ("yyyymmdd.txt" in the log folder). Opening creates a
// missing file; lines always go to its end. Throws plat::FileOpenError.
void OpenLogStream(const QString& path);
void CloseLogStream();
bool LogStreamOpen();

// The day's data log file, opened at start and never written.
void OpenDataLogStream(const QString& path);
void CloseDataLogStream();

// One line on the program's standard error ("morvexa: " and the text): for what must be
// seen where the log cannot be, or by whoever started a run nobody watches.
void WriteStandardError(const QString& text);

// Where WriteLog shows its text; set by the main window (main thread only).
class QStatusBar;
void SetLogStatusBar(QStatusBar* bar);

// One log line as it is written: time stamp, blank, text, CR LF (UTF-8).
QByteArray FormatLogLine(const QString& text);
