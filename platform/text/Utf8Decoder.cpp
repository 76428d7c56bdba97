#include "platform/text/Utf8Decoder.h"

#include <algorithm>

namespace plat {

namespace {

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The last place where a sequence may begin: every sequence before it is complete or broken,
// whatever bytes follow. -1 when every byte continues a sequence.
qsizetype lastStart(QByteArrayView bytes) {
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
    const qsizetype start = lastStart(bytes);
    if (start < 0) {
        held_.append(bytes);
        return;
    }
    qsizetype from = 0;
    if (!held_.isEmpty()) {
        // The held bytes with the continuation bytes that follow them are one piece.
        while (isContinuation(bytes[from]))
            ++from;
        held_.append(bytes.first(from));
        decode(held_);
    }
    decode(bytes.sliced(from, start - from));
    held_.truncate(0);
    held_.append(bytes.sliced(start));
}

QString Utf8Decoder::Take() {
    decode(held_);
    held_.truncate(0);
    started_ = false;
    first_.resetState();
    rest_.resetState();
    QString text = std::move(text_);
    text_ = QString();
    if (text.capacity() > text.size())
        text.squeeze();
    return text;
}

} // namespace plat
