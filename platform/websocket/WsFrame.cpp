#include "platform/websocket/WsFrame.h"

#include <QStringEncoder>
#include <cstdint>
#include <cstring>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace plat::ws {

void ApplyMask(char* data, std::size_t size, const MaskKey& key, std::size_t offset) {
    std::size_t i = 0;
    // Byte-wise up to the next key boundary, then eight bytes at a time.
    for (; i < size && (offset + i) % 4 != 0; ++i)
        data[i] = static_cast<char>(data[i] ^ key[(offset + i) % 4]);
    std::uint64_t wide;
    std::uint32_t quad;
    std::memcpy(&quad, key.data(), 4);
    wide = (static_cast<std::uint64_t>(quad) << 32) | quad;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, data + i, 8);
        chunk ^= wide;
        std::memcpy(data + i, &chunk, 8);
    }
    for (; i < size; ++i)
        data[i] = static_cast<char>(data[i] ^ key[(offset + i) % 4]);
}

namespace {

constexpr std::size_t kMaxHead = 14;

// The frame's head (FIN, opcode, masked length, key) in head; its size.
std::size_t encodeHead(unsigned char* head, Opcode opcode, std::uint64_t size, const MaskKey& key) {
    std::size_t headSize = 2;
    head[0] = static_cast<unsigned char>(0x80 | opcode);
    if (size < 126) {
        head[1] = static_cast<unsigned char>(0x80 | size);
    } else if (size <= 0xFFFF) {
        head[1] = 0x80 | 126;
        head[2] = static_cast<unsigned char>(size >> 8);
        head[3] = static_cast<unsigned char>(size);
        headSize = 4;
    } else {
        head[1] = 0x80 | 127;
        for (int i = 0; i < 8; ++i)
            head[2 + i] = static_cast<unsigned char>(size >> (56 - 8 * i));
        headSize = 10;
    }
    std::memcpy(head + headSize, key.data(), 4);
    return headSize + 4;
}

} // namespace

QByteArray EncodeClientFrame(Opcode opcode, QByteArrayView payload, const MaskKey& key) {
    unsigned char head[kMaxHead];
    const std::size_t headSize = encodeHead(head, opcode, static_cast<std::uint64_t>(payload.size()), key);
    QByteArray frame(static_cast<qsizetype>(headSize) + payload.size(), Qt::Uninitialized);
    std::memcpy(frame.data(), head, headSize);
    if (!payload.isEmpty())
        std::memcpy(frame.data() + headSize, payload.data(), static_cast<std::size_t>(payload.size()));
    ApplyMask(frame.data() + headSize, static_cast<std::size_t>(payload.size()), key);
    return frame;
}

QByteArray EncodeClientTextFrame(QStringView text, const MaskKey& key) {
    // The payload is encoded after room for the longest head, which a message of more than
    // 64 KiB needs; a shorter head leaves the unused room of a small frame out.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray frame(static_cast<qsizetype>(kMaxHead) + utf8.requiredSpace(text.size()), Qt::Uninitialized);
    char* const payload = frame.data() + kMaxHead;
    const char* const end = utf8.appendToBuffer(payload, text);
    // A lone surrogate: the encoder's replacement differs from toUtf8's, whose bytes are sent.
    if (utf8.hasError())
        return EncodeClientFrame(kText, text.toUtf8(), key);
    const auto size = static_cast<std::size_t>(end - payload);
    unsigned char head[kMaxHead];
    const std::size_t headSize = encodeHead(head, kText, size, key);
    ApplyMask(payload, size, key);
    frame.truncate(static_cast<qsizetype>(kMaxHead + size));
    std::memcpy(frame.data() + (kMaxHead - headSize), head, headSize);
    if (headSize < kMaxHead)
        frame.remove(0, static_cast<qsizetype>(kMaxHead - headSize));
    return frame;
}

std::optional<MaskKey> RandomMaskKey() {
    // Keys come from a per-thread pool of the random source's bytes, refilled when used up, so
    // a message does not cost a call of its own into it.
    struct Pool {
        unsigned char bytes[256];
        std::size_t used = sizeof bytes;
    };
    thread_local Pool pool;
    if (pool.used + 4 > sizeof pool.bytes) {
        if (RAND_bytes(pool.bytes, sizeof pool.bytes) != 1)
            return std::nullopt;
        pool.used = 0;
    }
    MaskKey key;
    std::memcpy(key.data(), pool.bytes + pool.used, 4);
    pool.used += 4;
    return key;
}

QByteArray RandomHandshakeKey() {
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toBase64();
}

QByteArray AcceptValueFor(QByteArrayView key) {
    QByteArray input = key.toByteArray();
    input += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.constData()), static_cast<std::size_t>(input.size()),
         digest);
    return QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toBase64();
}

} // namespace plat::ws
