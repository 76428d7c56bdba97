#pragma once
// Pieces of the report run that need no window: the list dates and the summary request.
#include <QString>

// The local date now, and one, two and three whole days before, as "yyyy-mm-dd".
QString QueryDateToday();
QString QueryDateMinus1();
QString QueryDateMinus2();
QString QueryDateMinus3();

// The report request's body: the model "gpt-4o-mini", temperature 0.2, max_tokens 2000 and two
// user messages, the prompt and then the merged text, in the request's fixed layout.
QString ReportRequestBody(const QString& prompt, const QString& mergedText);
