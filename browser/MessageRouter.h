#pragma once
// The one place every DevTools message goes: first the events the window procedure takes
// itself, then the message processing (captures, replies, frames, contexts, the network
// and inner messages), each a table from event name to handler, tried in order. It keeps no
// state of its own: frames and contexts go to PageFrames, the network to NetworkMonitor.
#include "platform/json/Json.h"

#include <QString>
#include <QtGlobal>

class BrowserEvents;
class CaptureQueue;
class DevToolsConnection;
class NetworkMonitor;
class PageFrames;
class PageSession;
class TargetWatch;

class MessageRouter {
  public:
    MessageRouter(DevToolsConnection& connection, PageFrames& frames, const PageSession& page,
                  NetworkMonitor& network, CaptureQueue& captures, BrowserEvents& events,
                  TargetWatch* targetWatch = nullptr);

    // One WM_CDPMSG: wParam 1 reports the lost connection, else text is the message. A
    // handler's failure is logged.
    void OnCDPMessage(quintptr wParam, QString text);
    // Routes one DevTools message by its own members (the window procedure's work). The text
    // is the router's: a page's binding call, whose text no branch reads once it is parsed,
    // hands its buffer on to the payload instead of a copy of megabytes.
    void RouteCDPMessage(QString text);
    // parsed, when given, is the message already parsed by the caller.
    void ProcessCDPMessage(const QString& text, plat::json::Value* parsed = nullptr);
    void OnNativeHostPayload(const QString& payload);

  private:
    // The message's parsed members are the router's own: a handler may take one out.
    struct Message {
        const QString& text;
        plat::json::Value& msg;
        plat::json::Value* params; // "params" when it is an object
    };
    using Handler = void (MessageRouter::*)(const Message&);
    struct Route {
        const char16_t* method;
        Handler handle;
    };
    // Events the routing takes before the processing; then the processing's own.
    static const Route kRoutedEvents[];
    static const Route kProcessedEvents[];

    void routeBindingCalled(const Message& m);
    void routeLoadEventFired(const Message& m);
    void routeLifecycleEvent(const Message& m);
    void routeConsole(const Message& m);

    void onFrameNavigated(const Message& m);
    void onReceivedMessageFromTarget(const Message& m);
    void onExecutionContextCreated(const Message& m);
    void onExecutionContextDestroyed(const Message& m);
    void onRequestWillBeSent(const Message& m);
    void onResponseReceived(const Message& m);
    void onLoadingFinished(const Message& m);
    void onLoadingFailed(const Message& m);
    void onBindingCalled(const Message& m);
    void onTargetChanged(const Message& m);
    // A failed navigation is told: the reply to the page's navigation and the main frame's
    // document request.
    void checkNavigationReply(const plat::json::Value& msg);
    void checkDocumentLoadFailed(const Message& m);

    DevToolsConnection& cdp_;
    PageFrames& frames_;
    const PageSession& page_;
    NetworkMonitor& network_;
    CaptureQueue& captures_;
    BrowserEvents& events_;
    TargetWatch* const targetWatch_; // told of target events, when handed
};
