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
    // Cuts off the first and last character, the quotes JsonQuote added; an empty text is quoted
    // as two characters and comes back empty.
    return quoted.mid(1, quoted.size() - 2);
}

QString JsQuote(const QString& text) {
    const QString body = plat::Replaced(plat::Replaced(text, u"\\", u"\\\\"), u"\"", u"\\\"");
    return QLatin1Char('"') + body + QLatin1Char('"');
}

using plat::json::Value;

namespace {

const Value* Member(const Value* object, QStringView name) {
    return object ? object->find(name) : nullptr;
}

// The text as a whole number within 32 bits; 0 when it is none.
int WholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QString JsonMemberText(const Value* object, QStringView name) {
    const Value* member = Member(object, name);
    return member ? member->text() : QString();
}

QString JsonMemberString(const Value* object, QStringView name, bool* present) {
    const Value* member = Member(object, name);
    const bool ok = member && (member->isString() || member->isNumber());
    if (present)
        *present = ok;
    return ok ? member->text() : QString();
}

int JsonMemberInt(const Value* object, QStringView name) {
    return WholeNumber(JsonMemberText(object, name));
}

int JsonMemberNumberInt(const Value* object, QStringView name) {
    const Value* member = Member(object, name);
    return (member && member->isNumber()) ? WholeNumber(member->text()) : 0;
}

double JsonMemberFloat(const Value* object, QStringView name) {
    bool ok = false;
    // JSON numbers always use "." whatever the locale says.
    const double value = JsonMemberText(object, name).toDouble(&ok);
    return ok ? value : 0.0;
}

const Value* JsonMemberObject(const Value* object, QStringView name) {
    const Value* member = Member(object, name);
    return (member && member->isObject()) ? member : nullptr;
}

Value* JsonMemberObject(Value* object, QStringView name) {
    return const_cast<Value*>(JsonMemberObject(static_cast<const Value*>(object), name));
}
