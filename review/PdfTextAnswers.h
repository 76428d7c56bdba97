#pragma once
// The JSON answers of the PDF page commands: {"ok":true,...} or {"ok":false,"error":...}
// with at most one member naming the input concerned, and the reading of the viewer's
// evaluation reply into the answer of GetPDFText.
#include <QString>

// {"ok":false,"error":<error>}
QString PdfErrorAnswer(const QString& error);
// {"ok":false,"error":<error>,<member>:<value>}
QString PdfErrorAnswer(const QString& error, const QString& member, const QString& value);
// {"ok":true,"path":<path>,"textLen":<count>}
QString PdfSavedAnswer(const QString& path, qsizetype textLen);
// {"ok":true,"url":<url>,"sessionId":<sessionId>}
QString PdfOpenedAnswer(const QString& url, const QString& sessionId);

// GetPDFText's answer from the evaluation reply of the viewer text script: the viewer result
// written again with every character above 127 escaped, or the failure of the first step of
// the reading that failed ("invalid cdp json", "cdp result missing", "eval result missing",
// "eval value missing").
QString PdfTextAnswerFromEvalReply(const QString& reply);

// What SavePDFText makes of GetPDFText's answer: the text to save, or the answer to give
// instead ("invalid GetPDFText json", or "GetPDFText failed" with the path).
struct PdfTextToSave {
    QString failureAnswer; // empty when the text is to be saved
    QString text;
};
PdfTextToSave ReadPdfTextAnswer(const QString& answer, const QString& path);
