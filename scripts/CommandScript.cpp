/*
 * Turns script text into the flat list of steps that a runner carries out in order. Each line is
 * trimmed, blank lines and "#" lines are dropped, and the rest is classified by its URL scheme or
 * first word, with JavaScript as the fallback. Steps other than sleeps then pass through the
 * shared append function, which adds the default pause. Nothing is kept between calls, and a bad
 * number gives a default instead of an error.
 */
#include "scripts/CommandScript.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

int ParseScriptInteger(const QString& text, int defaultValue) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    const QString rest = text.mid(i);
    qsizetype skip = 0;
    // "$1F", "x1F" and "0x1F" all give 31; only the number of skipped characters differs.
    if (rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x')) ||
        rest.startsWith(QLatin1Char('X'))) {
        base = 16;
        skip = 1;
    } else if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X"))) {
        base = 16;
        skip = 2;
    }
    const QString digits = rest.mid(skip);
    if (digits.isEmpty())
        return defaultValue;
    // Checked by hand because toULongLong is more lenient: it would accept surrounding blanks, a
    // second sign as in "-+5", or another "0x" after "$".
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool decimal = u >= '0' && u <= '9';
        const bool hex = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!decimal && !(base == 16 && hex))
            return defaultValue;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return defaultValue;
    if (base == 16) {
        // Hexadecimal covers 32 bits and wraps into the sign, as the classic conversion does.
        if (magnitude > 0xFFFFFFFFull)
            return defaultValue;
        // The sign is applied in unsigned arithmetic, so "-$80000000" wraps to INT32_MIN.
        const auto bits = static_cast<quint32>(magnitude);
        // "$FFFFFFFF" gives -1, and "-$1" gives 0 - 1 = 0xFFFFFFFF, also -1.
        return static_cast<qint32>(negative ? 0u - bits : bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" gives the
    // default.
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return defaultValue;
    // Negated in 64 bits, because the magnitude 2147483648 does not fit an int before the sign is
    // applied.
    return negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
}

void AppendCommandStep(CommandList& list, const Command& step, int defaultSleep) {
    list.push_back(step);
    // A sleep gets no extra pause, so a written wait keeps its length. With defaultSleep 500,
    // "Sleep 200" and "f()" become sleep 200, call, sleep 500.
    if (defaultSleep >= 1 && step.kind != ckSleep)
        list.push_back(Command{ckSleep, QString(), defaultSleep});
}

namespace {

Command parseLine(const QString& line) {
    // Lower case serves the comparison only; the step keeps the line as written, since URL paths
    // and JavaScript are case-sensitive.
    const QString lower = line.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return Command{ckUrl, line, 0};
    // The keyword ends at the first blank or tab. An absent one is -1, so with only one present
    // the larger index is the right one, and with neither the result stays -1 and the whole line
    // is the keyword.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    qsizetype split = -1;
    if (blank >= 0 && tab >= 0)
        split = std::min(blank, tab);
    else
        split = std::max(blank, tab);
    const QString keyword = split >= 0 ? line.left(split) : line;
    const QString argument = split >= 0 ? plat::TrimControl(line.mid(split + 1)) : QString();
    const QString word = keyword.toLower();
    // The whole word must match: "sleep 200" is a wait, but "sleep(200)" has no blank and falls
    // through to JavaScript. A missing or unreadable number waits 0.
    if (word == QLatin1String("sleep"))
        return Command{ckSleep, QString(), ParseScriptInteger(argument, 0)};
    if (word == QLatin1String("include")) {
        QString name = argument;
        // One matching pair of quotes is taken off, so "'a b.txt'" gives a b.txt. The size test
        // keeps a lone quote, which is its own front and back, from counting as a pair.
        if (name.size() >= 2 && (name.front() == QLatin1Char('\'') || name.front() == QLatin1Char('"')) &&
            name.back() == name.front())
            name = name.mid(1, name.size() - 2);
        return Command{ckInclude, name, 0};
    }
    return Command{ckCallJS, line, 0};
}

} // namespace

CommandList ParseCommandScript(const QString& text, int defaultSleep) {
    CommandList steps;
    for (const QString& raw : plat::SplitLines(text)) {
        // Trimmed before the "#" test, so indented comment lines are skipped too.
        const QString line = plat::TrimControl(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const Command step = parseLine(line);
        if (step.kind == ckSleep)
            steps.push_back(step);
        else
            AppendCommandStep(steps, step, defaultSleep);
    }
    return steps;
}
