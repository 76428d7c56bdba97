#pragma once
// Replacements over a whole text in one pass, in time linear in the text. QString::replace
// with a replacement of another length moves the rest of the text once per group of matches,
// which grows with the square of the text when the matches are many.
#include <QString>
#include <QStringView>

namespace plat {

// Every occurrence of before, left to right and not overlapping, replaced by after: the
// result of QString::replace(before, after) with case sensitivity.
QString Replaced(const QString& text, QStringView before, QStringView after);

// Every line break (CR LF, a lone CR, a lone LF) as CR LF.
QString CrLfLineBreaks(const QString& text);

// Every line break (CR LF, a lone CR, a lone LF) as one blank.
QString LineBreaksAsBlanks(const QString& text);

} // namespace plat
