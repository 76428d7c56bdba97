/*
 * Works on path text alone and never touches the disk. CapturePath puts the helpers together:
 * separators are unified first, because the other functions look for "/" only, then a bare name
 * gets its folder, and last the extension is forced.
 */
#include "browser/ActionPaths.h"

#include "platform/text/Exception.h"

namespace actionpaths {

QString NormalizeSeparators(const QString& path) {
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    return normalized;
}

QString FolderPart(const QString& path) {
    // Without a "/", lastIndexOf gives -1, so left(0) is empty here and mid(0) in FileName is the
    // whole path.
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString FileName(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

void CheckPathCharacters(const QString& path) {
    for (const QChar c : path) {
        if (c.unicode() < 32 || c == u'"' || c == u'<' || c == u'>' || c == u'|')
            throw plat::Exception(QStringLiteral("Illegal characters in path: ") + path);
    }
}

QString Extension(const QString& path) {
    CheckPathCharacters(path);
    const QString name = FileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeExtension(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name starts no extension: "a.b/c" has its dot at 1 and its slash at 3, so
    // the new one is appended.
    if (dot > slash)
        return path.left(dot) + extension;
    return path + extension;
}

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    CheckPathCharacters(folder);
    CheckPathCharacters(name);
    if (name.startsWith(u'/'))
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString CapturePath(const QString& path, const QString& exeDir, const QString& defaultName,
                    const QString& extension) {
    QString resolved = NormalizeSeparators(path);
    if (FolderPart(resolved).isEmpty()) {
        const QString name = resolved.isEmpty() ? defaultName : resolved;
        resolved = JoinPath(JoinPath(exeDir, QStringLiteral("out")), name);
    }
    // With exeDir "/app" and extension ".png", "shot.JPG" is "/app/out/shot.JPG" by now and leaves
    // as "/app/out/shot.png". Only the path's side is lowered, so extension is expected in lower
    // case.
    if (Extension(resolved).toLower() != extension)
        resolved = ChangeExtension(resolved, extension);
    return resolved;
}

} // namespace actionpaths
