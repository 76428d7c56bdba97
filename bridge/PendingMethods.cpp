#include "bridge/PendingMethods.h"

#include "platform/text/Exception.h"

namespace {

[[noreturn]] void notAvailable(const char* method) {
    throw plat::Exception(QString::fromLatin1(method) + QStringLiteral(" is not available yet"));
}

} // namespace

void ExecuteNative(TForm1*, const QString&) {
    notAvailable("ExecuteNative");
}

QString GetPDFText(TForm1*) {
    notAvailable("GetPDFText");
}

QString SavePDFText(TForm1*, const QString&) {
    notAvailable("SavePDFText");
}

QString OpenPDF(TForm1*, const QString&, const QString&) {
    notAvailable("OpenPDF");
}

QString OpenPDF2(TForm1*, const QString&, const QString&, const QString&) {
    notAvailable("OpenPDF2");
}

QString PDFtoText(TForm1*, const QString&, const QString&, const QString&) {
    notAvailable("PDFtoText");
}

void StartFendrelReview(TForm1*) {
    notAvailable("FendrelFile");
}
