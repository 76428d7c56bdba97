#include "core/JsonText.h"
#include "platform/text/Replacing.h"

// The writer's string escapes without escaping "/".
QString JsonQuote(const QString& text) {
    return plat::json::QuoteString(text, false);
}

QString JsonQuoteBasic(const QString& text) {
    plat::json::QuoteForm form;
    form.escapeSlash = false;
    form.shortControlEscapes = false;
    form.escapeLoneSurrogates = false;
    return plat::json::QuoteString(text, form);
}

QString JsonEscape(const QString& text) {
    const QString quoted = JsonQuote(text);
    return quoted.mid(1, quoted.size() - 2);
}

QString JsQuote(const QString& text) {
    const QString body = plat::Replaced(plat::Replaced(text, u"\\", u"\\\\"), u"\"", u"\\\"");
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QString JsonMemberText(const plat::json::Value* object, const QString& name) {
    if (!object)
        return {};
    const plat::json::Value* member = object->find(name);
    return member ? member->text() : QString();
}

int JsonMemberInt(const plat::json::Value* object, const QString& name) {
    const QString text = JsonMemberText(object, name);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

double JsonMemberFloat(const plat::json::Value* object, const QString& name) {
    const QString text = JsonMemberText(object, name);
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // JSON numbers always use "." whatever the locale says.
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

const plat::json::Value* JsonMemberObject(const plat::json::Value* object, const QString& name) {
    if (!object)
        return nullptr;
    const plat::json::Value* member = object->find(name);
    return (member && member->isObject()) ? member : nullptr;
}
