// Starting a program or opening a document from the page.
#include "browser/Programs.h"

#include "browser/ActionPaths.h"
#include "platform/files/Files.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/Launch.h"

#include <QFileInfo>

QStringList SplitCommandLine(const QString& commandLine) {
    QStringList args;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = commandLine.at(i);
        if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (inArgument)
                args.append(current);
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            qsizetype end = i;
            while (end < n && commandLine.at(end) == u'\\')
                ++end;
            const qsizetype count = end - i;
            if (end < n && commandLine.at(end) == u'"') {
                current += QString(count / 2, u'\\');
                if (count % 2 == 1) {
                    current += u'"';
                    ++end;
                }
            } else {
                current += QString(count, u'\\');
            }
            i = end;
            continue;
        }
        if (c == u'"') {
            if (inQuotes && i + 1 < n && commandLine.at(i + 1) == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        args.append(current);
    return args;
}

bool RunProgram(const QString& exe, const QString& args, const QString& programFolder) {
    const QString given = actionpaths::NormalizeSeparators(exe);
    actionpaths::CheckPathCharacters(given); // raises to the caller
    QString path =
        actionpaths::FolderPart(given).isEmpty() ? actionpaths::JoinPath(programFolder, given) : given;
    // Not found there: a program of that name on PATH.
    if (!plat::FileExists(path)) {
        const QString name = actionpaths::FileName(given);
        if (!name.isEmpty()) {
            const QString found = plat::FindOnPath({name});
            if (!found.isEmpty())
                path = found;
        }
    }
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isFile() && info.isExecutable()) {
        // The program runs in its own folder; the path is made absolute since the start changes
        // into that folder first.
        const QString program = info.absoluteFilePath();
        QString folder = actionpaths::FolderPart(program);
        if (folder.isEmpty())
            folder = programFolder;
        return plat::StartDetached(program, SplitCommandLine(args), folder);
    }
    // A document or a folder: the desktop's opener, which takes no arguments of ours.
    return plat::OpenWithDesktop(info.absoluteFilePath());
}
