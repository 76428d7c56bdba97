/*
 * Gives the output folder and turns the platform's true/false file results into exceptions, so a
 * caller can do several file steps in a row under a single catch.
 */
#include "filings/OutputFiles.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"

QString FilingsOutputFolder() {
    return plat::ProgramFolder() + QStringLiteral("output/");
}

void ForceFolderOrThrow(const QString& folder) {
    if (!plat::ForceDirectories(folder))
        throw plat::Exception(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
}

void WriteBytesOrThrow(const QString& path, const QByteArray& bytes) {
    QString error;
    if (!plat::WriteAllBytes(path, bytes, &error))
        throw plat::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}
