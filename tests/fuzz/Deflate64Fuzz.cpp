// The Deflate64 inflater on the input as a stream: it ends with its own exception or the whole
// output, never more than the limit, and the same whether the input comes in one piece or a few
// bytes at a time.
#include "platform/text/Exception.h"
#include "platform/zip/Deflate64.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t kMaxOutput = 1 << 20;

std::optional<QByteArray> InPieces(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    std::size_t pos = 0;
    const plat::zip::ByteSource in = [&](unsigned char* buf, std::size_t max) {
        const std::size_t n = std::min({max, piece, size - pos});
        std::copy_n(data + pos, n, buf);
        pos += n;
        return n;
    };
    QByteArray out;
    const plat::zip::ByteSink sink = [&](const unsigned char* bytes, std::size_t n) {
        if (n > kMaxOutput - static_cast<std::size_t>(out.size()))
            throw plat::Exception(QStringLiteral("Deflate64 stream inflates past %1 bytes").arg(kMaxOutput));
        out.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n));
    };
    try {
        plat::zip::InflateDeflate64(in, sink);
    } catch (const plat::Exception& e) {
        FUZZ_CHECK(e.message().startsWith(QStringLiteral("Deflate64 stream")));
        return std::nullopt;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<QByteArray> whole;
    try {
        whole = plat::zip::InflateDeflate64(stream, kMaxOutput);
        FUZZ_CHECK(static_cast<std::size_t>(whole->size()) <= kMaxOutput);
    } catch (const plat::Exception& e) {
        FUZZ_CHECK(e.message().startsWith(QStringLiteral("Deflate64 stream")));
    }
    const auto pieces = InPieces(data, size, 1 + size % 5);
    FUZZ_CHECK(whole.has_value() == pieces.has_value());
    if (whole)
        FUZZ_CHECK(*whole == *pieces);
    return 0;
}
