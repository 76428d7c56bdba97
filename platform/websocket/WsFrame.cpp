#include "platform/websocket/WsFrame.h"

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

QByteArray EncodeClientFrame(Opcode opcode, QByteArrayView payload, const MaskKey& key) {
    const auto size = static_cast<std::uint64_t>(payload.size());
    unsigned char head[14];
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
    headSize += 4;

    QByteArray frame(static_cast<qsizetype>(headSize) + payload.size(), Qt::Uninitialized);
    std::memcpy(frame.data(), head, headSize);
    if (!payload.isEmpty())
        std::memcpy(frame.data() + headSize, payload.data(), static_cast<std::size_t>(payload.size()));
    ApplyMask(frame.data() + headSize, static_cast<std::size_t>(payload.size()), key);
    return frame;
}

std::optional<MaskKey> RandomMaskKey() {
    MaskKey key;
    if (RAND_bytes(key.data(), 4) != 1)
        return std::nullopt;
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
