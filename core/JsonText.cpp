#include "core/JsonText.h"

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
    QString body = text;
    body.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    body.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

using plat::json::Value;

QString JsonMemberText(const Value* object, QStringView name) {
    const Value* member = object ? object->find(name) : nullptr;
    return member ? member->text() : QString();
}

QString JsonMemberString(const Value* object, QStringView name, bool* present) {
    const Value* member = object ? object->find(name) : nullptr;
    const bool ok = member && (member->isString() || member->isNumber());
    if (present)
        *present = ok;
    return ok ? member->text() : QString();
}

int JsonMemberInt(const Value* object, QStringView name) {
    const QString text = JsonMemberText(object, name);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

int JsonMemberNumberInt(const Value* object, QStringView name) {
    const Value* member = object ? object->find(name) : nullptr;
    if (!member || !member->isNumber())
        return 0;
    bool ok = false;
    const int value = member->text().toInt(&ok);
    return ok ? value : 0;
}

double JsonMemberFloat(const Value* object, QStringView name) {
    const QString text = JsonMemberText(object, name);
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // JSON numbers always use "." whatever the locale says.
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

const Value* JsonMemberObject(const Value* object, QStringView name) {
    const Value* member = object ? object->find(name) : nullptr;
    return (member && member->isObject()) ? member : nullptr;
}

Value* JsonMemberObject(Value* object, QStringView name) {
    return const_cast<Value*>(JsonMemberObject(static_cast<const Value*>(object), name));
}
