#pragma once
// Small POSIX socket helpers for the loopback test servers.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>
#include <cstddef>
#include <optional>

namespace testsupport {

// A listening TCP socket on 127.0.0.1 with a free port chosen by the system; -1 on failure.
int ListenOnLoopback(quint16* port);

// A loopback port that nothing listens on at the moment of the call.
quint16 UnusedLoopbackPort();

// Waits until the descriptor is readable (or hung up); false on time-out. timeoutMs < 0: no limit.
bool WaitReadable(int fd, int timeoutMs);

// recv after WaitReadable: >0 bytes, 0 end of stream or failure, -1 time-out.
long ReadSome(int fd, char* buf, std::size_t size, int timeoutMs);

// Writes every byte without raising SIGPIPE; false when the peer has gone.
bool WriteAllTo(int fd, QByteArrayView data);

// The value of a header in an HTTP head (case-insensitive name, trimmed value); nullopt when absent.
std::optional<QByteArray> HeaderValue(const QByteArray& head, const QByteArray& name);
// Every value of a header, in order (a header sent twice gives two).
QList<QByteArray> HeaderValues(const QByteArray& head, const QByteArray& name);

} // namespace testsupport
