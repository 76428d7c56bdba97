#pragma once
// Quoting for hand-built JSON and JavaScript texts, and readers of parsed JSON members.
#include "platform/json/Json.h"

#include <QString>
#include <QStringView>

// The text as a JSON string literal: quote, backslash, \b \t \n \f \r escaped, other
// units below 32 and a lone surrogate as \u with four upper-case hex digits; everything else
// unchanged.
QString JsonQuote(const QString& text);
// The same escaping without the surrounding quotes.
QString JsonEscape(const QString& text);
// The quoting of the filings report's and the page generator's chat requests: as JsonQuote,
// except that backspace and form feed are written \u0008 and \u000C and a lone surrogate is
// left as it is (the request's UTF-8 then carries "?" for it).
QString JsonQuoteBasic(const QString& text);
// A JavaScript literal in double quotes with only backslash and double quote escaped.
QString JsQuote(const QString& text);

// Member readers of a parsed message or reply: the object may be null, names compare exactly, and
// an absent member or one of another kind reads as empty (0 for a number), so a reader never
// throws on what a peer left out.
// The member's text whatever its kind: a string's characters, a number's text, "true", "false"
// or "null"; empty for an object or an array.
QString JsonMemberText(const plat::json::Value* object, QStringView name);
// The text of a string or number member alone; present, when given, says whether it was one.
QString JsonMemberString(const plat::json::Value* object, QStringView name, bool* present = nullptr);
// The member's text (as JsonMemberText, so a string "12" counts) as a whole number within 32 bits.
int JsonMemberInt(const plat::json::Value* object, QStringView name);
// A number member alone (a string does not count) as a whole number within 32 bits.
int JsonMemberNumberInt(const plat::json::Value* object, QStringView name);
// The member's text (as JsonMemberText) as a number; JSON's "." whatever the locale.
double JsonMemberFloat(const plat::json::Value* object, QStringView name);
// The member when it is an object (it belongs to the parsed document), else null.
const plat::json::Value* JsonMemberObject(const plat::json::Value* object, QStringView name);
// The same for a caller that takes a member's text out of the document.
plat::json::Value* JsonMemberObject(plat::json::Value* object, QStringView name);
