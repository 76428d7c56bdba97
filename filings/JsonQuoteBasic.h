#pragma once
// The JSON string quoting of the report request and the page request.
#include <QString>

// A double quote, the text with \ " CR LF TAB written as \\ \" \r \n \t and every other unit below
// U+0020 as \u with four upper-case hex digits, everything else unchanged, a double quote.
QString JsonQuoteBasic(const QString& text);
