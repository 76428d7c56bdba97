#pragma once
// Quoting for hand-built JSON and JavaScript texts, and readers of parsed JSON members.
#include "platform/json/Json.h"

#include <QString>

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

// Member readers: the object may be null; names compare exactly.
QString JsonMemberText(const plat::json::Value* object, const QString& name);
int JsonMemberInt(const plat::json::Value* object, const QString& name);
double JsonMemberFloat(const plat::json::Value* object, const QString& name);
// The member when it is an object (it belongs to the parsed document), else null.
const plat::json::Value* JsonMemberObject(const plat::json::Value* object, const QString& name);
