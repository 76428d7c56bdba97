#pragma once
// The review request's pure parts: the cut of a long review text, the user message, the request
// body and the reading of the answer from a reply.
#include <QString>

inline constexpr qsizetype kFendrelMaxTextUnits = 30000;
inline constexpr const char* kFendrelDefaultModel = "gpt-4o-mini";

// True when nothing is left after removing the characters of code 32 or below at both ends.
bool IsBlankText(const QString& text);

// The text when it holds at most 30000 UTF-16 units; else its first 30000 units (29999 when
// the 30000th is the first half of a surrogate pair, which is never split) and the note.
QString CutReviewText(const QString& text);

// The six lines of the preface, the review text, CR LF, the separator line and CR LF.
QString FendrelUserMessage(const QString& reviewText);

// {"model":...,"messages":[{"role":"system","content":...},{"role":"user","content":...}],
// "temperature":0.2} with no blank between members.
QString FendrelRequestBody(const QString& model, const QString& systemMessage, const QString& userMessage);

// The answer at choices[0].message.content, or the log line of the first step that failed.
struct FendrelAnswer {
    bool found = false;
    QString answer;  // the content's text ("null" for a JSON null)
    QString failure; // the log line when not found
};
FendrelAnswer ReadFendrelAnswer(const QString& reply);
