// The Deflate inflater (zlib raw inflate) on the input as a stream: it ends with its exception or
// the whole output, never more than the sink takes, and the same whether the input comes in one
// piece or a few bytes at a time.
#include "platform/text/Exception.h"
#include "platform/zip/RawInflate.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PiecewiseInput.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t kMaxOutput = 1 << 20;

// The output, or nullopt with the message when the inflater throws.
std::optional<QByteArray> Inflate(const std::uint8_t* data, std::size_t size, std::size_t piece,
                                  QString& error) {
    const plat::zip::ByteSource in = PiecewiseSource(data, size, piece);
    QByteArray out;
    const plat::zip::ByteSink capped = CappedSink(out, kMaxOutput, QStringLiteral("too long"));
    const plat::zip::ByteSink sink = [&](const unsigned char* bytes, std::size_t n) {
        FUZZ_CHECK(n > 0);
        capped(bytes, n);
    };
    try {
        plat::zip::InflateRaw(in, sink);
    } catch (const plat::Exception& e) {
        error = e.message();
        return std::nullopt;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString wholeError, piecesError;
    const auto whole = Inflate(data, size, size + 1, wholeError);
    const auto pieces = Inflate(data, size, 1 + size % 7, piecesError);
    FUZZ_CHECK(whole.has_value() == pieces.has_value());
    if (whole) {
        FUZZ_CHECK(*whole == *pieces);
        FUZZ_CHECK(static_cast<std::size_t>(whole->size()) <= kMaxOutput);
    } else {
        FUZZ_CHECK(wholeError.startsWith(QStringLiteral("Deflate stream: ")) ||
                   wholeError == QStringLiteral("too long"));
    }
    return 0;
}
