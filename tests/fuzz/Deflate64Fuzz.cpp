// The Deflate64 inflater on the input as a stream: it ends with its own exception or the whole
// output, never more than the limit, and the same whether the input comes in one piece or a few
// bytes at a time.
#include "platform/text/Exception.h"
#include "platform/zip/Deflate64.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PiecewiseInput.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t kMaxOutput = 1 << 20;

std::optional<QByteArray> InPieces(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    const plat::zip::ByteSource in = PiecewiseSource(data, size, piece);
    QByteArray out;
    const plat::zip::ByteSink sink = CappedSink(
        out, kMaxOutput, QStringLiteral("Deflate64 stream inflates past %1 bytes").arg(kMaxOutput));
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
