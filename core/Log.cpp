#include "core/Log.h"

#include "core/Globals.h"
#include "core/LogTimeStamp.h"
#include "core/MemoLines.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringEncoder>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Lines of more units than this are encoded and written a part at a time: no copy of the
// whole line, and no single write of megabytes (which the file system may take many times
// longer over than over the same bytes in parts).
constexpr qsizetype kLogPartUnits = qsizetype(1) << 17;

// Guards the log stream: held only for the open, close and each line's append.
std::mutex g_logLock;
// Never destroyed: a thread may still log while the process ends through exit() (the
// display layer does that), so nothing here runs a destructor at exit.
std::unique_ptr<plat::SharedFile>& g_LogStream = *new std::unique_ptr<plat::SharedFile>;
std::unique_ptr<plat::SharedFile>& g_DataLogStream = *new std::unique_ptr<plat::SharedFile>;

// The window's sink: set, read and called on the main thread only. g_sinkSet lets other
// threads skip building a line nobody shows.
LogSink& g_sink = *new LogSink;
std::atomic<bool> g_sinkSet{false};

// Each line's number in the order lines are logged; the sink is handed a line only when it
// is newer than the one it last got (main thread only).
std::atomic<quint64> g_lineCount{0};
quint64 g_shownLine = 0;

// The newest line of another thread not yet handed to the sink, and whether a call to hand
// it over is queued: however many lines other threads log meanwhile, the main thread gets
// one call.
struct PendingLine {
    std::mutex lock;
    quint64 number = 0;
    QString text;
    bool queued = false;
};
PendingLine& g_pending = *new PendingLine;

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void handToSink(quint64 number, const QString& text) {
    if (!g_sink || number <= g_shownLine)
        return;
    g_shownLine = number;
    g_sink(text);
}

void showPending() {
    quint64 number = 0;
    QString text;
    {
        std::lock_guard lock(g_pending.lock);
        number = g_pending.number;
        text = std::move(g_pending.text);
        g_pending.text.clear();
        g_pending.queued = false;
    }
    handToSink(number, text);
}

void show(quint64 number, std::initializer_list<QStringView> pieces) {
    if (!g_sinkSet.load(std::memory_order_relaxed))
        return;
    if (onMainThread()) {
        handToSink(number, MemoLine(pieces));
        return;
    }
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    QString text = MemoLine(pieces);
    {
        std::lock_guard lock(g_pending.lock);
        if (number > g_pending.number) {
            g_pending.number = number;
            g_pending.text = std::move(text);
        }
        if (g_pending.queued)
            return;
        g_pending.queued = true;
    }
    // Queued to the main thread; the logging thread never waits for it.
    QMetaObject::invokeMethod(app, showPending, Qt::QueuedConnection);
}

std::unique_ptr<plat::SharedFile> openShared(const QString& path) {
    auto file = std::make_unique<plat::SharedFile>();
    QString error;
    if (!file->Open(path, &error))
        throw plat::FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error));
    return file;
}

// Hands take the pieces' text in order, a surrogate pair split between two pieces as one text
// (its high half carried over to the next piece that has units); a lone surrogate stays alone.
template <typename Take> void forEachWhole(std::initializer_list<QStringView> pieces, Take take) {
    QChar carried;
    const auto end = pieces.end();
    for (auto it = pieces.begin(); it != end; ++it) {
        QStringView piece = *it;
        if (!carried.isNull() && !piece.isEmpty()) {
            if (piece.front().isLowSurrogate()) {
                const QChar pair[2] = {carried, piece.front()};
                take(QStringView(pair, 2));
                piece = piece.sliced(1);
            } else {
                take(QStringView(&carried, 1));
            }
            carried = QChar();
        }
        if (!piece.isEmpty() && piece.back().isHighSurrogate() && std::next(it) != end) {
            carried = piece.back();
            piece.chop(1);
        }
        if (!piece.isEmpty())
            take(piece);
    }
    if (!carried.isNull())
        take(QStringView(&carried, 1));
}

// The line as the joined text's toUtf8 gives it, each piece encoded on its own: a surrogate
// pair split between two pieces is encoded whole, a lone surrogate as toUtf8 writes it.
QByteArray joinedUtf8(const QString& stamp, std::initializer_list<QStringView> pieces) {
    QByteArray line = stamp.toLatin1() + ' ';
    forEachWhole(pieces, [&line](QStringView text) { line += text.toUtf8(); });
    line += "\r\n";
    return line;
}

} // namespace

QByteArray FormatLogLine(std::initializer_list<QStringView> pieces) {
    const QString stamp = LogTimeStamp(QDateTime::currentMSecsSinceEpoch());
    qsizetype units = stamp.size() + 3;
    for (QStringView piece : pieces)
        units += piece.size();
    // The pieces are encoded straight into the line; a surrogate that is not half of a pair
    // within its piece (the encoder's error) takes the slower way, whose bytes are toUtf8's.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray line(utf8.requiredSpace(units), Qt::Uninitialized);
    char* out = utf8.appendToBuffer(line.data(), stamp);
    *out++ = ' ';
    for (QStringView piece : pieces)
        out = utf8.appendToBuffer(out, piece);
    if (utf8.hasError())
        return joinedUtf8(stamp, pieces);
    *out++ = '\r';
    *out++ = '\n';
    line.truncate(out - line.constData());
    return line;
}

QByteArray FormatLogLine(const QString& text) {
    return FormatLogLine({QStringView(text)});
}

namespace {

// UTF-8 gathered into a buffer of at most maxUnits units' encoding and handed on whenever the
// next text would not fit. Each text (of at most maxUnits units) is encoded as its own toUtf8
// would encode it.
class Utf8Parts {
  public:
    Utf8Parts(qsizetype maxUnits, const std::function<bool(QByteArrayView)>& write)
        : maxUnits_(maxUnits), buffer_(std::size_t(3 * maxUnits)), write_(write) {}

    void add(QStringView text) {
        if (!ok_ || text.isEmpty())
            return;
        if (units_ + text.size() > maxUnits_)
            flush();
        char* const start = buffer_.data() + used_;
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        char* end = utf8.appendToBuffer(start, text);
        if (utf8.hasError()) {
            // A surrogate that is not half of a pair: toUtf8's bytes, as the whole line has them.
            const QByteArray bytes = text.toUtf8();
            std::copy(bytes.begin(), bytes.end(), start);
            end = start + bytes.size();
        }
        used_ = end - buffer_.data();
        units_ += text.size();
    }

    bool flush() {
        if (ok_ && used_ > 0)
            ok_ = write_(QByteArrayView(buffer_.data(), used_));
        used_ = 0;
        units_ = 0;
        return ok_;
    }

  private:
    const qsizetype maxUnits_;
    std::vector<char> buffer_; // UTF-8 takes at most three bytes for each UTF-16 unit
    const std::function<bool(QByteArrayView)>& write_;
    qsizetype used_ = 0;
    qsizetype units_ = 0;
    bool ok_ = true;
};

} // namespace

bool WriteLogLineInParts(QStringView stamp, std::initializer_list<QStringView> pieces, qsizetype chunkUnits,
                         const std::function<bool(QByteArrayView part)>& write) {
    chunkUnits = std::max<qsizetype>(chunkUnits, 2);
    Utf8Parts parts(chunkUnits, write);
    // A text in parts of at most chunkUnits units that never split a surrogate pair.
    const auto addInParts = [&parts, chunkUnits](QStringView rest) {
        while (!rest.isEmpty()) {
            qsizetype n = std::min(rest.size(), chunkUnits);
            if (n < rest.size() && rest[n - 1].isHighSurrogate() && rest[n].isLowSurrogate())
                --n;
            parts.add(rest.first(n));
            rest = rest.sliced(n);
        }
    };
    addInParts(stamp);
    addInParts(u" ");
    forEachWhole(pieces, addInParts);
    addInParts(u"\r\n");
    return parts.flush();
}

void WriteLogJoined(std::initializer_list<QStringView> pieces) {
    try {
        show(++g_lineCount, pieces);
        if (g_SaveLog.load() == 0)
            return;
        qsizetype units = 0;
        for (QStringView piece : pieces)
            units += piece.size();
        if (units > kLogPartUnits) {
            const QString stamp = LogTimeStamp(QDateTime::currentMSecsSinceEpoch());
            std::lock_guard lock(g_logLock);
            if (g_LogStream)
                WriteLogLineInParts(stamp, pieces, kLogPartUnits,
                                    [](QByteArrayView part) { return g_LogStream->Append(part); });
            return;
        }
        const QByteArray line = FormatLogLine(pieces);
        std::lock_guard lock(g_logLock);
        if (g_LogStream)
            g_LogStream->Append(line);
    } catch (...) {
        // A line that cannot be written is lost; the caller goes on.
    }
}

void WriteLog(const QString& text) {
    WriteLogJoined({QStringView(text)});
}

void WriteStandardError(const QString& text) {
    const QByteArray line = "morvexa: " + text.toUtf8() + "\n";
    [[maybe_unused]] auto n = ::write(2, line.constData(), size_t(line.size()));
}

void OpenLogStream(const QString& path) {
    auto file = openShared(path);
    std::lock_guard lock(g_logLock);
    g_LogStream = std::move(file);
}

void CloseLogStream() {
    std::lock_guard lock(g_logLock);
    g_LogStream.reset();
}

bool LogStreamOpen() {
    std::lock_guard lock(g_logLock);
    return g_LogStream != nullptr;
}

void OpenDataLogStream(const QString& path) {
    auto file = openShared(path);
    std::lock_guard lock(g_logLock);
    g_DataLogStream = std::move(file);
}

void CloseDataLogStream() {
    std::lock_guard lock(g_logLock);
    g_DataLogStream.reset();
}

void SetLogSink(LogSink sink) {
    g_sinkSet = bool(sink);
    g_sink = std::move(sink);
}
