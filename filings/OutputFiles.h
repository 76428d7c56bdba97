#pragma once
// The output folder of the filings window and file writes that raise on failure.
#include <QByteArray>
#include <QString>

// The program folder's "output/" (with the trailing "/").
QString FilingsOutputFolder();

// Creates the folder with its parents when missing; throws plat::Exception when it cannot.
void ForceFolderOrThrow(const QString& folder);

// Creates or replaces the file with the bytes; throws plat::Exception with the reason.
void WriteBytesOrThrow(const QString& path, const QByteArray& bytes);
