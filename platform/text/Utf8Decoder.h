#pragma once
// UTF-8 decoded as it arrives in pieces. The text is the one QString::fromUtf8 gives for all the
// pieces joined (a byte-order mark at the start dropped, each broken sequence replaced), however
// the bytes are split; each piece is decoded when it comes, so the bytes are never held whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace plat {

class Utf8Decoder {
  public:
    void Append(QByteArrayView bytes);
    // The text of the bytes appended since the start or the last Take; the decoder starts over.
    QString Take();

  private:
    void decode(QByteArrayView bytes);

    // Stateless, since each decoded piece ends before a byte that begins a sequence (or at the
    // end); only the first piece of a text drops a leading byte-order mark.
    QStringDecoder first_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder rest_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QString text_;
    QByteArray held_;      // from the last byte that may begin a sequence on: the next bytes may complete it
    bool started_ = false; // a piece has been decoded: a mark is no longer at the start
};

} // namespace plat
