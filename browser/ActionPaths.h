#pragma once
// Paths of the page and browser actions. Page scripts may write "\" for "/"; a folder part ends
// with the last "/"; a bare file name goes to the folder "out" in the program folder. Names with
// characters that are not allowed in these paths (codes 0 to 31, the double quote, "<", ">" and
// "|") are refused with plat::Exception where a path is joined or its extension is taken.
#include <QString>

namespace actionpaths {

// Every "\" turned into "/".
QString NormalizeSeparators(const QString& path);
// Everything up to and including the last "/"; empty when there is none.
QString FolderPart(const QString& path);
// What follows the folder part.
QString FileName(const QString& path);
// Throws plat::Exception when the path holds a character that is not allowed.
void CheckPathCharacters(const QString& path);
// From the last "." of the last element to the end; empty when that element holds no "." (a path
// ending with "/" included). Checks the characters first.
QString Extension(const QString& path);
// The extension replaced, or appended when there is none ("dir/" gives "dir/.pdf").
QString ChangeExtension(const QString& path, const QString& extension);
// One "/" between the parts unless the folder ends with one; an empty folder gives the name, an
// empty name the folder, and a name starting with "/" is taken alone. Checks the characters of
// both parts when both are non-empty.
QString JoinPath(const QString& folder, const QString& name);

// The file a capture is written to: a path without a folder part goes to exeDir + "out" (an empty
// one named defaultName), and an extension other than the forced one (compared without regard to
// case) is replaced. Throws plat::Exception for characters that are not allowed.
QString CapturePath(const QString& path, const QString& exeDir, const QString& defaultName,
                    const QString& extension);

} // namespace actionpaths
