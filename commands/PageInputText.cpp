#include "commands/PageInputText.h"

#include "commands/CommandText.h"
#include "core/JsonText.h"
#include "platform/text/Replacing.h"
#include "platform/text/Text.h"

QString InsertTextOfValue(const QString& value, const std::function<QString(const QString&)>& expand) {
    // A value holds no line break of its own: its CR LF stand for "<br>", kept as a code so
    // that removing the line breaks below leaves them.
    QString text = plat::Replaced(plat::Replaced(value, u"\r\n", u"[br]"), u"***", u"#");
    text = CommandTextCopy(expand(text));
    text.remove(QStringLiteral("\r\n"));
    text.remove(QLatin1Char('\n'));
    text = plat::TrimControl(text);
    return plat::Replaced(plat::Replaced(text, u"<br>", u"\n"), u"[br]", u"\n");
}

QString InsertTextParams(const QString& text) {
    return QStringLiteral("{\"text\":") + JsonQuote(text) + QLatin1Char('}');
}

QString MouseEventParams(const QString& type, int x, int y) {
    return QStringLiteral("{\"type\":") + JsonQuote(type) + QStringLiteral(",\"x\":") + QString::number(x) +
           QStringLiteral(",\"y\":") + QString::number(y) +
           QStringLiteral(",\"button\":\"left\",\"clickCount\":1}");
}

QString KeyEventParams(const QString& type, const QString& key, const QString& code, int virtualKeyCode,
                       int modifiers) {
    QString params = QStringLiteral("{\"type\":") + JsonQuote(type) + QStringLiteral(",\"key\":") +
                     JsonQuote(key) + QStringLiteral(",\"code\":") + JsonQuote(code) +
                     QStringLiteral(",\"windowsVirtualKeyCode\":") + QString::number(virtualKeyCode) +
                     QStringLiteral(",\"nativeVirtualKeyCode\":") + QString::number(virtualKeyCode);
    if (modifiers != 0)
        params += QStringLiteral(",\"modifiers\":") + QString::number(modifiers);
    return params + QLatin1Char('}');
}
