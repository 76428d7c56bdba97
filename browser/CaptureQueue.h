#pragma once
// Page captures: PDF printing and PNG screenshots of the attached page. Each request is sent
// without waiting, and every capture waits, by its message id, until its reply has been
// written to its own file: the slot of a kind holds the newest request, and earlier requests
// of that kind keep waiting beside it. The browser makes one capture of a kind at a time (a
// second printToPDF while one runs loses the first), so the requests of a kind go out one
// after another: the next when the reply of the one before has arrived, or when it has not
// come within ReplyLimitMs (that capture is dropped, with a log line).
#include "platform/json/Json.h"

#include <QObject>
#include <QString>
#include <deque>
#include <map>

class DevToolsConnection;
class PageSession;
struct ProgramFolders;

enum class CaptureKind { Pdf, Png };

class CaptureQueue {
  public:
    // folders: the program folder of the captures' paths, read at each capture.
    CaptureQueue(DevToolsConnection& connection, const PageSession& page, const ProgramFolders& folders);

    // The capture actions: a path without a folder goes to the program folder's "out", the
    // extension is forced. A refused path or a failed send ends the action quietly.
    void SaveToPDF(const QString& path);
    void SaveToPNG(const QString& path);

    // How long a capture's reply may take before the capture is dropped.
    int ReplyLimitMs = 60000;

    // The newest PDF and PNG capture; id 0 or an empty path = none.
    int PendingPdfId = 0;
    QString PendingPdfPath;
    int PendingPngId = 0;
    QString PendingPngPath;

    // Notes a requested capture: it becomes the newest of its kind, and the one before it keeps
    // waiting for its own reply.
    void AddPendingCapture(CaptureKind kind, int id, const QString& path);
    // Forgets a capture whose request never left, so that nothing waits for its reply.
    void RemovePendingCapture(CaptureKind kind, int id);
    // Every capture of the kind that still waits for its reply, by id (the newest included).
    std::map<int, QString> PendingCaptures(CaptureKind kind) const;
    bool HasPendingCaptures() const;
    // Its reply has come: the next request of the kind may go out.
    void OnCaptureReplied(CaptureKind kind, int id);

    // Writes the capture file when the reply carries a waiting capture's data; true when the
    // message needs no further handling (written, or the write failed and was logged). A reply
    // without data (an error) ends its capture and goes on as an ordinary reply.
    bool TryWriteCapture(const plat::json::Value& message);

  private:
    struct QueuedCapture {
        int id;
        QString request;
    };
    // Per kind: the newest capture, the earlier ones still waiting, the capture whose
    // request is out, and the requests that wait to go out.
    struct Slot {
        CaptureKind kind;
        int* id;
        QString* path;
        std::map<int, QString>* earlier;
        const char* saved;
        const char* failed;
        const char* action;
    };
    struct SendQueue {
        int inFlight = 0;
        std::deque<QueuedCapture> waiting;
    };

    Slot SlotOf(CaptureKind kind);
    Slot SlotOf(CaptureKind kind) const { return const_cast<CaptureQueue*>(this)->SlotOf(kind); }
    SendQueue& queueOf(CaptureKind kind) { return kind == CaptureKind::Pdf ? pdfQueue_ : pngQueue_; }
    bool stillPending(CaptureKind kind, int id) const;
    void sendNext(CaptureKind kind);
    void dropIfUnanswered(CaptureKind kind, int id);
    void RequestCapture(CaptureKind kind, const QString& path, const QString& defaultName,
                        const QString& extension, const QString& requestTail);
    bool tryWriteCapture(const plat::json::Value& message, const Slot& slot);

    DevToolsConnection& connection_;
    const PageSession& page_;
    const ProgramFolders& folders_;
    std::map<int, QString> earlierPdf_;
    std::map<int, QString> earlierPng_;
    SendQueue pdfQueue_;
    SendQueue pngQueue_;
    QObject timers_; // the context of the reply limits: they end with the queue
};
