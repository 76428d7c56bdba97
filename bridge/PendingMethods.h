#pragma once
// Bridge methods whose work lives in subsystems that are not part of the program yet.
// Each throws plat::Exception saying so, which the dispatcher answers with false and
// the message; the real operations replace these bodies.
#include <QString>

class TForm1;

// Runs a name=value command text.
void ExecuteNative(TForm1* form, const QString& commandText);

// The text of the PDF shown in the page, as a JSON object text.
QString GetPDFText(TForm1* form);
QString SavePDFText(TForm1* form, const QString& path);
// Opens a PDF file in the page of the session.
QString OpenPDF(TForm1* form, const QString& path, const QString& sessionId);
// Opens path1 in the page of the session and saves its text to path2.
QString OpenPDF2(TForm1* form, const QString& path1, const QString& path2, const QString& sessionId);
QString PDFtoText(TForm1* form, const QString& path1, const QString& path2, const QString& sessionId);

// The compliance review of the review button: marks the script step as waiting and
// runs the review to its end.
void StartFendrelReview(TForm1* form);
