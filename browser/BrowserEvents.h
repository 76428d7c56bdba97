#pragma once
// What the browser layer tells its owner (the main window): lines for the message
// memo, page-script calls, page loads, step reports and the lost connection.
#include <QString>

class BrowserEvents {
  public:
    virtual ~BrowserEvents() = default;

    // A line for the message memo (console output, bindings, the connection's start).
    virtual void ConsoleLine(const QString& line) = 0;
    // The same for the line a label and a text make, which may be megabytes long: the memo
    // keeps only its head, so the two need not be joined whole.
    virtual void ConsoleLine(QStringView label, const QString& text) { ConsoleLine(label.toString() + text); }
    // A page script called the program through the nativeHost binding; the payload (which may
    // be megabytes) is handed over. callingContext: the execution context the event names (0
    // when it names none).
    virtual void BindingCalled(const QString& sessionId, QString payload, int callingContext) = 0;
    // A navigation of the page's main frame could not load its document: its address, the
    // browser's reason (net::ERR_...) and its loader id, which the navigation's reply and its
    // document's request share (empty when unknown).
    virtual void NavigationFailed(const QString& url, const QString& reason, const QString& loaderId) = 0;
    // The controlled page finished a load.
    virtual void PageLoaded() = 0;
    // The text of the page that has just loaded (CR LF line ends).
    virtual void PageTextRead(const QString& text) = 0;
    // A page reported its step done or failed through a nativeHost message.
    virtual void StepReported() = 0;
    // The reader thread lost the connection.
    virtual void ConnectionLost() = 0;
};
