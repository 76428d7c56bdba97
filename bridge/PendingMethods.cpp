/*
 * Bodies that do no work: each hands its own name to notAvailable, which throws, so no caller
 * receives a text.
 */
#include "bridge/PendingMethods.h"

#include "platform/text/Exception.h"

namespace {

// [[noreturn]] lets the QString functions below end without a return statement.
[[noreturn]] void notAvailable(const char* method) {
    throw plat::Exception(QString::fromLatin1(method) + QStringLiteral(" is not available yet"));
}

} // namespace

QString GetPDFText() {
    notAvailable("GetPDFText");
}

QString SavePDFText(const QString&) {
    notAvailable("SavePDFText");
}

QString OpenPDF(const QString&, const QString&) {
    notAvailable("OpenPDF");
}

QString OpenPDF2(const QString&, const QString&, const QString&) {
    notAvailable("OpenPDF2");
}

QString PDFtoText(const QString&, const QString&, const QString&) {
    notAvailable("PDFtoText");
}
