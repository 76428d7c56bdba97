// The Deflate64 inflater against streams made by 7z and against hand-built and damaged streams.
#include "platform/zip/Deflate64.h"
#include "platform/text/Exception.h"
#include "platform/zip/ZipReader.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipMaker.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using testsupport::ZipItem;

// Bits in Deflate order: header fields and extra bits from the low bit up, Huffman codes from
// their top bit down.
class BitWriter {
  public:
    // Low bit first: Bits(5, 14) puts 1, 0, 1 and then eleven zeros.
    void Bits(std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i)
            Put((value >> i) & 1);
    }
    // Top bit first, the reverse of Bits: the code 0x91 in eight bits goes out as 1, 0, 0, 1, 0,
    // 0, 0, 1.
    void Code(std::uint32_t code, int len) {
        for (int i = len - 1; i >= 0; --i)
            Put((code >> i) & 1);
    }
    // Stored blocks keep their length fields on a byte boundary, so this follows the three header
    // bits. On a boundary it adds nothing.
    void Align() {
        while (count_ % 8 != 0)
            Put(0);
    }
    // After Align the eight bits land in the stream as exactly the byte given.
    void Byte(char b) { Bits(static_cast<unsigned char>(b), 8); }
    // Fixed-code literal, length symbol and distance.
    void Literal(int value) {
        // The fixed table gives values 0 to 143 eight-bit codes from 0x30 and 144 to 255 nine-bit
        // codes from 0x190. 'a' is 97, so it goes out as 0x91.
        if (value < 144)
            Code(0x30 + value, 8);
        else
            Code(0x190 + value - 144, 9);
    }
    // Symbols 256 to 279 take seven bits counted from 0, and those from 280 on take eight bits
    // from 0xC0, so 285 is 0xC5. Symbol 256 ends the block. After a length symbol the caller must
    // add its extra bits and then the distance.
    void LengthSymbol(int symbol) {
        if (symbol < 280)
            Code(symbol - 256, 7);
        else
            Code(0xC0 + symbol - 280, 8);
    }
    // In a fixed block a distance code is its own number in five bits. Extra distance bits, if the
    // code has them, are the caller's to add.
    void Distance(int code) { Code(code, 5); }
    QByteArray bytes() const { return bytes_; }

  private:
    // A fresh byte starts as zero, so only 1 bits need to be set, and padding with zeros comes
    // down to counting on.
    void Put(std::uint32_t bit) {
        if (count_ % 8 == 0)
            bytes_.append('\0');
        if (bit)
            bytes_[bytes_.size() - 1] = static_cast<char>(bytes_.back() | (1 << (count_ % 8)));
        ++count_;
    }
    QByteArray bytes_;
    // Counts bits, not bytes: the remainder by 8 is the place of the next bit, and 0 means that a
    // new byte is due.
    int count_ = 0;
};

// A fixed seed gives the same bytes in each run, so a failure can be repeated.
QByteArray Random(qsizetype n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(gen.generate() & 0xFF);
    return b;
}

// Only plat::Exception becomes text; another exception type escapes and fails the test. A stream
// that inflates gives "(no error)", which matches none of the expected messages.
QString InflateError(const QByteArray& stream) {
    try {
        plat::zip::InflateDeflate64(stream, 1 << 24);
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// The compressed bytes of the archive's only entry.
QByteArray RawStream(const QByteArray& zip, const QByteArray& name, std::uint64_t compressedSize) {
    // ASSERT macros return without a value, so they can't be used in a function that returns one;
    // EXPECT records the failure and goes on.
    const qsizetype at = testsupport::ZipEntryDataOffset(zip, name);
    EXPECT_GE(at, 0);
    return zip.mid(at, static_cast<qsizetype>(compressedSize));
}

struct Sample {
    const char* name;
    QByteArray data;
};

// The order counts: the test with damaged streams takes the first sample. The far sample is found
// by its name.
std::vector<Sample> Samples() {
    QByteArray text;
    const char* words[] = {"有価証券報告書 ", "the ", "quick ", "brown\n", "fox ", "jumps ", "over "};
    QRandomGenerator gen(7);
    while (text.size() < 300000)
        text += words[gen.bounded(7)];
    QByteArray runs = QByteArray(200000, 'a') + QByteArray(70000, 'b') + QByteArray(90000, '\0');
    // Random bytes with a compressible tail, so 7z keeps Deflate64 (and not Store) for the entry.
    QByteArray random = Random(150000, 1) + QByteArray(30000, 'z');
    // A random block met again 60000 bytes later: only distances beyond 32 KiB can reach it.
    const QByteArray block = Random(40000, 2);
    // The block lies at offsets 0 and 60000, and its first 30000 bytes come again at 100000. The
    // repeats are thus 60000 and 40000 bytes from the copy before them, both beyond 32768 and
    // within 65536.
    QByteArray far = block + Random(20000, 3) + block + block.left(30000);
    return {{"text.txt", text}, {"runs.bin", runs}, {"random.bin", random}, {"far.bin", far}};
}

TEST(Deflate64Test, InflatesSevenZipArchivesOfVariedData) {
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        const QByteArray zip = testsupport::MakeZip({{s.name, s.data, QStringLiteral("Deflate64")}});
        testsupport::TempDir dir;
        dir.write(QStringLiteral("a.zip"), zip);
        plat::zip::ZipReader reader;
        reader.Open(dir.file(QStringLiteral("a.zip")));
        ASSERT_EQ(reader.Count(), 1);
        const plat::zip::Entry entry = reader.At(0);
        // ZIP method 9 is Deflate64. With another method the checks below would say nothing about
        // this inflater, so the test ends here.
        ASSERT_EQ(entry.method, 9) << "7z stored the entry with another method";
        const QString out = reader.Extract(0, dir.file(QStringLiteral("out")));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of thousands of
        // bytes, as EXPECT_EQ would.
        EXPECT_TRUE(f.readAll() == s.data);
        // The same stream straight through the inflater.
        EXPECT_TRUE(plat::zip::InflateDeflate64(RawStream(zip, s.name, entry.compressedSize), 1 << 24) ==
                    s.data);
        // The sample holds 60000 random bytes that don't shrink and 70000 repeated ones. Without
        // the long matches the entry would stay near 130000 bytes, so a size below 75000 shows
        // that they are in the stream.
        if (QByteArray(s.name) == "far.bin") {
            EXPECT_LT(entry.compressedSize, 75000u) << "the long distances were not used";
        }
    }
}

// Plain Deflate reads symbol 285 as length 258 with no extra bits; here it is 3 plus a 16-bit
// number. One literal and a match of 1003 make the 1004 bytes expected.
TEST(Deflate64Test, LengthCode285TakesSixteenExtraBits) {
    BitWriter w;
    w.Bits(1, 1); // final
    w.Bits(1, 2); // fixed codes
    w.Literal('a');
    w.LengthSymbol(285);
    w.Bits(1000, 16); // length 3 + 1000
    // The match is longer than its distance, so the copy has to read bytes that it has itself just
    // written.
    w.Distance(0);    // distance 1
    w.LengthSymbol(256);
    EXPECT_EQ(plat::zip::InflateDeflate64(w.bytes(), 1 << 20), QByteArray(1004, 'a'));
}

TEST(Deflate64Test, DistanceCodesThirtyAndThirtyOneReachBack64KiB) {
    const QByteArray stored = Random(65536, 9);
    BitWriter w;
    w.Bits(0, 1); // a stored block first
    w.Bits(0, 2);
    w.Align();
    w.Bits(0xFFFF, 16);
    w.Bits(0x0000, 16);
    for (char c : stored)
        w.Byte(c);
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.LengthSymbol(257); // length 3
    w.Distance(30);
    w.Bits(5, 14);       // distance 32769 + 5
    w.LengthSymbol(258); // length 4
    w.Distance(31);
    // Code 31 starts at distance 49153, and 49153 + 16383 = 65536.
    w.Bits(16383, 14); // distance 65536, the whole window
    w.LengthSymbol(256);
    const QByteArray out = plat::zip::InflateDeflate64(w.bytes(), 1 << 20);
    ASSERT_EQ(out.size(), 65536 + 7);
    EXPECT_EQ(out.mid(65536, 3), stored.mid(65536 - 32774, 3));
    EXPECT_EQ(out.mid(65539, 4), out.mid(65539 - 65536, 4));
}

TEST(Deflate64Test, MalformedStreamsGiveClearErrors) {
    // The build function writes the stream up to the faulty place, and the message leaves out the
    // prefix that the check below adds.
    struct Case {
        const char* what;
        std::function<void(BitWriter&)> build;
        const char* message;
    };
    const Case cases[] = {
        {"block type 3", [](BitWriter& w) { w.Bits(1, 1), w.Bits(3, 2); }, "invalid block type"},
        {"stored length and complement disagree",
         [](BitWriter& w) { w.Bits(1, 3), w.Align(), w.Bits(5, 16), w.Bits(5, 16); },
         "stored block length does not match its complement"},
        {"stored block cut short",
         [](BitWriter& w) {
             // Writing 1 in three bits sets the final flag and block type 0 together. Length and
             // complement agree here, so it is the missing nine of the ten bytes that must be
             // noticed.
             w.Bits(1, 3), w.Align(), w.Bits(10, 16), w.Bits(~10u & 0xFFFF, 16), w.Byte('x');
         },
         "unexpected end of the compressed data"},
        {"match before any output",
         [](BitWriter& w) { w.Bits(1, 1), w.Bits(1, 2), w.LengthSymbol(257), w.Distance(0); },
         "distance too far back"},
        {"length symbol 286",
         [](BitWriter& w) { w.Bits(1, 1), w.Bits(1, 2), w.Literal('a'), w.LengthSymbol(286); },
         "invalid length code"},
        {"no final block", [](BitWriter& w) { w.Bits(0, 1), w.Bits(1, 2), w.LengthSymbol(256); },
         "unexpected end of the compressed data"},
        {"over-subscribed code-length code",
         [](BitWriter& w) {
             // Block type 2 carries its own codes. The count field 15 means 15 + 4 = 19 code
             // lengths, and nineteen one-bit codes can't fit where only two exist.
             w.Bits(1, 1), w.Bits(2, 2), w.Bits(0, 5), w.Bits(0, 5), w.Bits(15, 4);
             for (int i = 0; i < 19; ++i)
                 w.Bits(1, 3); // nineteen codes of one bit
         },
         "incomplete or over-subscribed code-length code"},
        {"empty input", [](BitWriter&) {}, "unexpected end of the compressed data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitWriter w;
        c.build(w);
        EXPECT_EQ(InflateError(w.bytes()), QStringLiteral("Deflate64 stream: ") + QLatin1String(c.message));
    }
}

TEST(Deflate64Test, TruncatedAndDamagedSevenZipStreamsNeverCrash) {
    // Copied by value, since the vector that Samples returns is gone after this line.
    const Sample s = Samples().front();
    const QByteArray zip = testsupport::MakeZip({{s.name, s.data, QStringLiteral("Deflate64")}});
    testsupport::TempDir dir;
    dir.write(QStringLiteral("a.zip"), zip);
    plat::zip::ZipReader reader;
    reader.Open(dir.file(QStringLiteral("a.zip")));
    const QByteArray stream = RawStream(zip, s.name, reader.At(0).compressedSize);
    // The casts give the list a single element type, without which the loop doesn't compile. The
    // cuts run from nothing at all to all but the last byte, and each must be reported.
    for (qsizetype cut : {qsizetype(0), qsizetype(1), stream.size() / 3, stream.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(InflateError(stream.left(cut)).startsWith(QStringLiteral("Deflate64 stream: ")));
    }
    // Flipped bits either fail with the inflater's message or inflate to other bytes.
    QRandomGenerator gen(11);
    for (int i = 0; i < 300; ++i) {
        QByteArray damaged = stream;
        const auto at = static_cast<qsizetype>(gen.bounded(static_cast<quint32>(damaged.size())));
        // Flips exactly one bit of one byte; bounded excludes its upper end, so the index stays
        // inside the stream.
        damaged[at] = static_cast<char>(damaged[at] ^ (1 << gen.bounded(8)));
        try {
            // Some flips still decode, so returning is accepted too. The limit of 4 MiB keeps a
            // damaged length from growing the output without end.
            const QByteArray out = plat::zip::InflateDeflate64(damaged, 1 << 22);
            EXPECT_LE(out.size(), 1 << 22);
        } catch (const plat::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Deflate64 stream")))
                << e.message().toStdString();
        }
    }
}

TEST(Deflate64Test, OutputPastTheLimitStops) {
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.Literal('a');
    // Each match adds 3 + 65535 = 65538 bytes. With the literal, fifteen matches give 983071 bytes
    // and the sixteenth would reach 1048609, past the limit of 1048576, so the error comes well
    // before the stream ends.
    for (int i = 0; i < 40; ++i) {
        w.LengthSymbol(285);
        w.Bits(65535, 16);
        w.Distance(0);
    }
    w.LengthSymbol(256);
    try {
        plat::zip::InflateDeflate64(w.bytes(), 1 << 20);
        ADD_FAILURE() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Deflate64 stream inflates past 1048576 bytes"));
    }
}

} // namespace
