#pragma once
// WebSocket frame and handshake helpers (RFC 6455) for the client side.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace plat::ws {

enum Opcode : unsigned char {
    kContinuation = 0x0,
    kText = 0x1,
    kBinary = 0x2,
    kClose = 0x8,
    kPing = 0x9,
    kPong = 0xA,
};

using MaskKey = std::array<unsigned char, 4>;

// XORs the bytes with the key; offset is the position of data[0] within the payload.
void ApplyMask(char* data, std::size_t size, const MaskKey& key, std::size_t offset = 0);

// One final (FIN) client frame with its payload masked by the key.
QByteArray EncodeClientFrame(Opcode opcode, QByteArrayView payload, const MaskKey& key);
// The same text frame of the text's UTF-8 (the bytes QString::toUtf8 gives), encoded straight
// into the frame.
QByteArray EncodeClientTextFrame(QStringView text, const MaskKey& key);

// A fresh random mask key, and a fresh random Sec-WebSocket-Key (16 bytes, Base64); nullopt or
// empty when the random source fails, so nothing predictable is ever used.
std::optional<MaskKey> RandomMaskKey();
QByteArray RandomHandshakeKey();

// The Sec-WebSocket-Accept value the server must answer for the key.
QByteArray AcceptValueFor(QByteArrayView key);

} // namespace plat::ws
