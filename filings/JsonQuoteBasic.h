#pragma once
// The JSON string quoting of the filings report request and of the page request.
#include <QString>

// A double quote, the text with backslash as \\, double quote as \", CR as \r, LF as \n, TAB as
// \t and every other character below U+0020 as \u with four upper-case hex digits, then a
// closing double quote; every other character is copied unchanged.
QString JsonQuoteBasic(const QString& text);
