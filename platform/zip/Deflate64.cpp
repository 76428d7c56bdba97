/*
 * Decodes a Deflate64 stream bit by bit, pulling input from a source callback and pushing output
 * to a sink callback. Run loops over the blocks; Stored copies bytes, while Fixed and Dynamic
 * prepare two Huffman codes and hand them to Codes. All output passes through Put into a 64 KiB
 * circular window that is both the history for back-references and the output buffer, so the sink
 * gets full windows and one last shorter piece. A failure throws, and by then the sink may already
 * have taken earlier windows.
 */
#include "platform/zip/Deflate64.h"

#include "platform/text/Exception.h"

#include <array>
#include <cstdint>
#include <vector>

namespace plat::zip {
namespace {

constexpr int kMaxBits = 15;
constexpr int kMaxLitLen = 286; // symbols 286 and 287 never occur in a valid stream
constexpr int kMaxDist = 32;    // Deflate64 uses all 32 distance codes
constexpr std::size_t kWindow = 65536;

// Indexed by symbol minus 257. Symbol 284 gives 227 plus 5 extra bits (227 to 258); symbol 285
// starts again at 3 with 16 extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Code 31 with 14 extra bits reaches 49153 + 16383 = 65536, exactly kWindow, so no distance is
// longer than the window.
constexpr std::array<std::uint16_t, 32> kDistBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

[[noreturn]] void Fail(const char* what) {
    throw Exception(QStringLiteral("Deflate64 stream: ") + QString::fromLatin1(what));
}

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, 288> symbol{};
};

// Builds the code from the lengths; returns 0 for a complete code, a positive number for an
// incomplete one and a negative number for an over-subscribed one.
int Build(Huffman& h, const std::uint8_t* lengths, int n) {
    h.count.fill(0);
    for (int s = 0; s < n; ++s)
        ++h.count[lengths[s]];
    if (h.count[0] == n)
        return 0; // no codes: complete, but any decode fails
    // left counts the codes still free at the current length: it doubles with the added bit, then
    // drops by the codes taken. Lengths 1, 2, 2 give 2 - 1 = 1, then 2 - 2 = 0, a complete code;
    // lengths 1, 1, 1 give 2 - 3 = -1, over-subscribed.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0)
            return left;
    }
    // offset[len] is where the symbols of that length start in h.symbol. Going through the symbols
    // in rising order keeps those of equal length sorted, which lets Decode find a symbol by
    // arithmetic alone.
    std::array<std::uint16_t, kMaxBits + 1> offset{};
    for (int len = 1; len < kMaxBits; ++len)
        offset[len + 1] = offset[len] + h.count[len];
    for (int s = 0; s < n; ++s) {
        if (lengths[s] != 0)
            h.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
    return left;
}

// Holds the state of a single stream. The source and sink are kept by reference and must outlive
// it.
class Inflater {
  public:
    Inflater(const ByteSource& in, const ByteSink& out) : in_(in), out_(out), window_(kWindow) {}

    void Run() {
        bool last = false;
        while (!last) {
            last = Bits(1) != 0;
            switch (Bits(2)) {
            case 0:
                Stored();
                break;
            case 1:
                Fixed();
                break;
            case 2:
                Dynamic();
                break;
            default:
                Fail("invalid block type");
            }
        }
        if (wpos_ > 0)
            out_(window_.data(), wpos_);
    }

  private:
    // Refills the bit buffer from the input until it holds at least n bits or the input ends.
    void Fill(int n) {
        // New bytes go above the bits already held, so the earliest bit stays lowest. Requests are
        // for 16 bits at most, so no more than 23 are ever held. Running out is not an error here,
        // because Decode asks for 15 bits even when the last code is shorter.
        while (bitcnt_ < n) {
            if (inPos_ == inLen_) {
                if (inEnd_)
                    return;
                inLen_ = in_(inBuf_.data(), inBuf_.size());
                inPos_ = 0;
                if (inLen_ == 0) {
                    inEnd_ = true;
                    return;
                }
            }
            bitbuf_ |= std::uint64_t(inBuf_[inPos_++]) << bitcnt_;
            bitcnt_ += 8;
        }
    }

    std::uint32_t Bits(int n) {
        if (n == 0)
            return 0;
        Fill(n);
        if (bitcnt_ < n)
            Fail("unexpected end of the compressed data");
        const auto v = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t(1) << n) - 1));
        bitbuf_ >>= n;
        bitcnt_ -= n;
        return v;
    }

    // Reads a code bit by bit, its first bit highest. At each length, first is the lowest code and
    // index the place of its symbol. With lengths 1, 2, 2, the bits 1, 1 give code 1 at length 1,
    // where the only code is 0; then code 3 with first 2 and index 1, so symbol[1 + (3 - 2)], the
    // third symbol.
    int Decode(const Huffman& h) {
        Fill(kMaxBits);
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            if (bitcnt_ == 0)
                Fail("unexpected end of the compressed data");
            code |= static_cast<int>(bitbuf_ & 1);
            bitbuf_ >>= 1;
            --bitcnt_;
            const int count = h.count[len];
            if (code - count < first)
                return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        Fail("invalid Huffman code");
    }

    // The window is not cleared after a flush, because Copy still needs the old bytes from wpos_
    // onwards as history.
    void Put(unsigned char byte) {
        window_[wpos_++] = byte;
        ++total_;
        if (wpos_ == kWindow) {
            out_(window_.data(), kWindow);
            wpos_ = 0;
        }
    }

    void Copy(std::size_t dist, std::size_t len) {
        // Early in the stream part of the window was never output; total_ keeps distances from
        // reaching it.
        if (dist > total_)
            Fail("distance too far back");
        // The start wraps round the window: at wpos_ 2, distance 5 begins at 65533. Bytes are
        // copied singly because len may exceed dist, and then bytes just written are read again:
        // distance 1 repeats the last byte len times.
        std::size_t from = (wpos_ + kWindow - dist) & (kWindow - 1);
        while (len-- > 0) {
            Put(window_[from]);
            from = (from + 1) & (kWindow - 1);
        }
    }

    void Stored() {
        // Fill may already hold whole bytes of the block, so only the rest of the current byte is
        // dropped: of 13 bits, 5 go and 8 stay for Bits. The shift must come before bitcnt_ is
        // lowered.
        bitbuf_ >>= bitcnt_ % 8; // to the byte boundary
        bitcnt_ -= bitcnt_ % 8;
        const std::uint32_t len = Bits(16);
        const std::uint32_t nlen = Bits(16);
        if (len != (~nlen & 0xFFFF))
            Fail("stored block length does not match its complement");
        for (std::uint32_t i = 0; i < len; ++i)
            Put(static_cast<unsigned char>(Bits(8)));
    }

    void Codes(const Huffman& lit, const Huffman& dist) {
        for (;;) {
            const int symbol = Decode(lit);
            if (symbol < 256) {
                Put(static_cast<unsigned char>(symbol));
                continue;
            }
            if (symbol == 256)
                return;
            // The fixed code also covers symbols 286 and 287, so they can be decoded and must be
            // stopped before they index the tables.
            const int li = symbol - 257;
            if (li >= static_cast<int>(kLengthBase.size()))
                Fail("invalid length code");
            const std::size_t len = kLengthBase[li] + Bits(kLengthExtra[li]);
            const int di = Decode(dist);
            if (di >= kMaxDist)
                Fail("invalid distance code");
            const std::size_t d = kDistBase[di] + Bits(kDistExtra[di]);
            Copy(d, len);
        }
    }

    void Fixed() {
        // Built at the first fixed block and kept for later ones. All 288 symbols get a length,
        // since the code would be incomplete without the last two.
        if (!fixedBuilt_) {
            std::array<std::uint8_t, 288> lengths{};
            for (int s = 0; s < 288; ++s)
                lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            Build(fixedLit_, lengths.data(), 288);
            lengths.fill(5);
            Build(fixedDist_, lengths.data(), kMaxDist);
            fixedBuilt_ = true;
        }
        Codes(fixedLit_, fixedDist_);
    }

    void Dynamic() {
        const int nlen = static_cast<int>(Bits(5)) + 257;
        const int ndist = static_cast<int>(Bits(5)) + 1;
        const int ncode = static_cast<int>(Bits(4)) + 4;
        // Five bits can ask for up to 257 + 31 = 288 lengths, but the array below has room for 286
        // besides the distances.
        if (nlen > kMaxLitLen)
            Fail("too many length codes");
        std::array<std::uint8_t, kMaxLitLen + kMaxDist> lengths{};
        for (int i = 0; i < ncode; ++i)
            lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(Bits(3));
        Huffman lencode;
        if (Build(lencode, lengths.data(), 19) != 0)
            Fail("incomplete or over-subscribed code-length code");
        lengths.fill(0);
        int index = 0;
        // Both sets of lengths form one run, so a repeat may begin in the literal part and end in
        // the distance part. Symbol 16 repeats the last length 3 to 6 times, 17 gives 3 to 10
        // zeros and 18 gives 11 to 138.
        while (index < nlen + ndist) {
            const int symbol = Decode(lencode);
            if (symbol < 16) {
                lengths[index++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (index == 0)
                    Fail("repeat with no earlier length");
                value = lengths[index - 1];
                repeat = 3 + static_cast<int>(Bits(2));
            } else if (symbol == 17) {
                repeat = 3 + static_cast<int>(Bits(3));
            } else {
                repeat = 11 + static_cast<int>(Bits(7));
            }
            if (index + repeat > nlen + ndist)
                Fail("code lengths run past their count");
            while (repeat-- > 0)
                lengths[index++] = value;
        }
        if (lengths[256] == 0)
            Fail("no end-of-block code");
        Huffman lit, dist;
        // An incomplete code is allowed only when all its codes are one bit long (a single code).
        int err = Build(lit, lengths.data(), nlen);
        if (err < 0 || (err > 0 && nlen != lit.count[0] + lit.count[1]))
            Fail("invalid literal/length code lengths");
        // All distance lengths may be 0, as in a block of literals only: Build then returns 0, and
        // decoding a distance would fail.
        err = Build(dist, lengths.data() + nlen, ndist);
        if (err < 0 || (err > 0 && ndist != dist.count[0] + dist.count[1]))
            Fail("invalid distance code lengths");
        Codes(lit, dist);
    }

    const ByteSource& in_;
    const ByteSink& out_;
    std::array<unsigned char, 16384> inBuf_{};
    std::size_t inPos_ = 0, inLen_ = 0;
    bool inEnd_ = false;
    std::uint64_t bitbuf_ = 0;
    int bitcnt_ = 0;
    std::vector<unsigned char> window_;
    std::size_t wpos_ = 0;
    std::uint64_t total_ = 0;
    Huffman fixedLit_, fixedDist_;
    bool fixedBuilt_ = false;
};

} // namespace

void InflateDeflate64(const ByteSource& in, const ByteSink& out) {
    Inflater(in, out).Run();
}

QByteArray InflateDeflate64(const QByteArray& stream, std::size_t maxOutput) {
    std::size_t pos = 0;
    const ByteSource in = [&](unsigned char* buf, std::size_t max) {
        const std::size_t n = std::min(max, static_cast<std::size_t>(stream.size()) - pos);
        std::copy_n(stream.constData() + pos, n, buf);
        pos += n;
        return n;
    };
    QByteArray result;
    const ByteSink out = [&](const unsigned char* data, std::size_t size) {
        // result never grows past maxOutput, so the subtraction cannot wrap, and a piece that is
        // refused is not appended.
        if (size > maxOutput - static_cast<std::size_t>(result.size()))
            throw Exception(QStringLiteral("Deflate64 stream inflates past %1 bytes").arg(maxOutput));
        result.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    };
    InflateDeflate64(in, out);
    return result;
}

} // namespace plat::zip
