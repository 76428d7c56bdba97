/*
 * Reads the six HTML marker texts from an ini file in one pass over its lines. The current section
 * name is carried from line to line, and key lines count only while it is HTML, in any case.
 */
#include "core/HtmlSettings.h"

#include "core/TextFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QFileInfo>

bool LoadHtmlSettings(HtmlSettings& html, const QString& path) {
    QString* targets[] = {&html.RangeStart, &html.RangeEnd, &html.RowStart,
                          &html.RowEnd,     &html.ColStart, &html.ColEnd};
    // Runs parallel to targets: the same index names the key and its field, so both lists must
    // keep the same order and length.
    static const char* const names[] = {"RangeStart", "RangeEnd", "RowStart", "RowEnd", "ColStart", "ColEnd"};
    for (QString* t : targets)
        t->clear();
    if (!QFileInfo::exists(path))
        return false;
    QString section;
    for (const QString& raw : plat::SplitLines(ReadUtf8FileOrThrow(path))) {
        const QString line = plat::TrimControl(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = plat::TrimControl(line.mid(1, line.size() - 2));
            continue;
        }
        // Until the first section header the name is empty, so keys above it are skipped.
        if (section.compare(QLatin1String("HTML"), Qt::CaseInsensitive) != 0)
            continue;
        // Only the first "=" splits the line, so a value may hold more: RowStart=<tr class="a">
        // gives the value <tr class="a">.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = plat::TrimControl(line.left(eq));
        const QString value = plat::TrimControl(line.mid(eq + 1));
        for (int i = 0; i < 6; ++i) {
            // When a key is repeated, its last line wins.
            if (key.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
                *targets[i] = value;
        }
    }
    return true;
}
