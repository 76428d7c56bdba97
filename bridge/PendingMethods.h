#pragma once
// Bridge methods whose work lives in subsystems that are not part of the program yet.
// Each throws plat::Exception saying so, which the dispatcher answers with false and
// the message; the owners of those subsystems replace these bodies.
#include <QString>

// The text of the PDF shown in the page, as a JSON object text.
QString GetPDFText();
QString SavePDFText(const QString& path);
// Opens a PDF file in the page of the session.
QString OpenPDF(const QString& path, const QString& sessionId);
// Opens path1 in the page of the session and saves its text to path2.
QString OpenPDF2(const QString& path1, const QString& path2, const QString& sessionId);
QString PDFtoText(const QString& path1, const QString& path2, const QString& sessionId);
