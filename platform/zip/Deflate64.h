#pragma once
// An inflater for Deflate64 ("enhanced deflate", ZIP method 9): Deflate with a 64 KiB window,
// length code 285 taking 16 extra bits (lengths 3 to 65538) and distance codes 30 and 31
// (distances up to 65536). Throws plat::Exception with a clear message on a malformed stream,
// on input that ends before the final block, and when the sink throws.
#include "platform/zip/Streams.h"

#include <QByteArray>
#include <cstddef>

namespace plat::zip {

void InflateDeflate64(const ByteSource& in, const ByteSink& out);

// The whole stream at once; more than maxOutput inflated bytes throw.
QByteArray InflateDeflate64(const QByteArray& stream, std::size_t maxOutput);

} // namespace plat::zip
