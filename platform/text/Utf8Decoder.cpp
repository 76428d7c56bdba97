#include "platform/text/Utf8Decoder.h"

#include <algorithm>
#include <utility>

namespace plat {

namespace {

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many of the bytes can be decoded now: all of them when the last is ASCII (which ends any
// sequence before it and begins none); else those before the last byte that may begin a
// sequence, which the next bytes may complete. -1 when every byte continues a sequence.
qsizetype decodable(QByteArrayView bytes) {
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) < 0x80)
        return bytes.size();
    qsizetype i = bytes.size() - 1;
    while (i >= 0 && isContinuation(bytes[i]))
        --i;
    return i;
}

} // namespace

void Utf8Decoder::decode(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    QStringDecoder& decoder = started_ ? rest_ : first_;
    const qsizetype have = text_.size();
    const qsizetype room = decoder.requiredSpace(bytes.size());
    // The room grows with the bytes that arrive, at least doubling, so a long text is moved
    // a few times only.
    if (text_.capacity() - have < room)
        text_.reserve(std::max(have + room, 2 * text_.capacity()));
    text_.resize(have + room);
    const QChar* const end = decoder.appendToBuffer(text_.data() + have, bytes);
    text_.truncate(end - text_.constData());
    started_ = true;
}

void Utf8Decoder::Append(QByteArrayView bytes) {
    const qsizetype cut = decodable(bytes);
    if (cut < 0) {
        held_.append(bytes);
        return;
    }
    qsizetype from = 0;
    if (!held_.isEmpty()) {
        // The held bytes with the continuation bytes that follow them are one piece.
        while (from < cut && isContinuation(bytes[from]))
            ++from;
        held_.append(bytes.first(from));
        decode(held_);
        held_.truncate(0);
    }
    decode(bytes.sliced(from, cut - from));
    held_.append(bytes.sliced(cut));
}

QString Utf8Decoder::Take() {
    decode(held_);
    held_.truncate(0);
    started_ = false;
    first_.resetState();
    rest_.resetState();
    QString text = std::exchange(text_, QString());
    // The room the growth left beyond a long text is given back.
    if (text.capacity() - text.size() > text.size() / 8 + 64)
        text.squeeze();
    return text;
}

} // namespace plat
