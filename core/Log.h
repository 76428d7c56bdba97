#pragma once
// The program's one trace channel: the window's sink (its status bar) and, while file logging
// is on, the day's log file.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <initializer_list>

// Callable from any thread; never throws.
void WriteLog(const QString& text);
// The same line given as its pieces in order (a label and a long value, say): nothing is
// joined unless the line is shown or written.
void WriteLogJoined(std::initializer_list<QStringView> pieces);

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

// Where the log shows its newest line: the window installs its sink at construction and
// removes it (an empty function) at its end; both on the main thread. The sink is called on
// the main thread only, with the line as the memo shows it (MemoLine); a line logged on
// another thread reaches it queued, and a line older than the one last shown is dropped.
using LogSink = std::function<void(const QString& line)>;
void SetLogSink(LogSink sink);

// One log line as it is written: time stamp, blank, text, CR LF (UTF-8).
QByteArray FormatLogLine(const QString& text);
QByteArray FormatLogLine(std::initializer_list<QStringView> pieces);

// The line of the stamp and the pieces as FormatLogLine writes it, handed to write in parts,
// each the UTF-8 of at most chunkUnits units (and at least two), so that a line of megabytes is
// never held whole. Stops at the first part write refuses; false then.
bool WriteLogLineInParts(QStringView stamp, std::initializer_list<QStringView> pieces, qsizetype chunkUnits,
                         const std::function<bool(QByteArrayView part)>& write);
