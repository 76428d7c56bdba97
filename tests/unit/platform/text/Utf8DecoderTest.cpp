#include "platform/text/Utf8Decoder.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The bytes appended in the given pieces, then taken.
QString decodeInPieces(const QByteArray& bytes, const std::vector<qsizetype>& cuts) {
    plat::Utf8Decoder decoder;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        decoder.Append(QByteArrayView(bytes).sliced(from, cut - from));
        from = cut;
    }
    decoder.Append(QByteArrayView(bytes).sliced(from));
    return decoder.Take();
}

std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

} // namespace

TEST(Utf8Decoder, AnySplitGivesTheTextOfTheWholeBytes) {
    // Bytes that begin, continue, break and mark sequences, as a hostile or damaged message
    // has them, split anywhere, also into empty pieces.
    const unsigned char alphabet[] = {'a',  '"',  0x80, 0x81, 0x82, 0x8F, 0x90, 0xA0, 0xBB,
                                      0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xE3, 0xED,
                                      0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF, 0x00, 0x7F};
    std::mt19937 random(20261227);
    for (int round = 0; round < 30000; ++round) {
        QByteArray bytes;
        const int size = int(random() % 48);
        for (int i = 0; i < size; ++i)
            bytes.append(char(alphabet[random() % sizeof alphabet]));
        std::vector<qsizetype> cuts;
        for (qsizetype at = 0; at <= bytes.size(); ++at)
            if (random() % 3 == 0)
                cuts.push_back(at);
        ASSERT_EQ(decodeInPieces(bytes, cuts), QString::fromUtf8(bytes)) << hex(bytes);
    }
}

TEST(Utf8Decoder, ALongTextInTheReceivesPieces) {
    // A message as it arrives from the socket: many kilobytes at a time, cut through
    // sequences of two, three and four bytes.
    const QByteArray bytes =
        QStringLiteral("{\"value\":\"ascii \u00e9\u3042\U0001F600 \\\"x\\\"\"}").toUtf8().repeated(40000);
    for (const qsizetype piece : {1, 2, 3, 5, 4096, 65536, 65537}) {
        std::vector<qsizetype> cuts;
        for (qsizetype at = piece; at < bytes.size(); at += piece)
            cuts.push_back(at);
        EXPECT_EQ(decodeInPieces(bytes, cuts), QString::fromUtf8(bytes)) << "pieces of " << piece;
    }
    // A run of bytes none of which begins a sequence, longer than any piece.
    const QByteArray continuations = QByteArray("a") + QByteArray(300000, char(0x80)) + "b";
    EXPECT_EQ(decodeInPieces(continuations, {1, 2, 70000, 200000, 300001}), QString::fromUtf8(continuations));
}

TEST(Utf8Decoder, OnlyAMarkAtTheStartOfEachTextIsDropped) {
    const QByteArray mark("\xEF\xBB\xBF");
    plat::Utf8Decoder decoder;
    for (int text = 0; text < 2; ++text) {
        decoder.Append(mark.first(2));
        decoder.Append(mark.sliced(2) + "a" + mark.first(1));
        decoder.Append(mark.sliced(1) + "b");
        EXPECT_EQ(decoder.Take(), QString::fromUtf8(mark + "a" + mark + "b")) << "text " << text;
        EXPECT_EQ(QString::fromUtf8(mark + "a" + mark + "b"), QString::fromUtf16(u"a\uFEFFb"));
    }
    EXPECT_EQ(decoder.Take(), QString());
}

TEST(Utf8Decoder, TheTextHoldsNoRoomBeyondItself) {
    plat::Utf8Decoder decoder;
    const QByteArray piece(65536, 'x');
    for (int i = 0; i < 40; ++i)
        decoder.Append(piece);
    const QString text = decoder.Take();
    EXPECT_EQ(text.size(), 40 * piece.size());
    EXPECT_EQ(text.capacity(), text.size());
}
