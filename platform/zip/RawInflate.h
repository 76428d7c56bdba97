#pragma once
// Deflate (ZIP method 8) through zlib's raw inflate. Throws plat::Exception on a malformed
// stream, on input that ends before the final block, and when the sink throws.
#include "platform/zip/Streams.h"

namespace plat::zip {

void InflateRaw(const ByteSource& in, const ByteSink& out);

} // namespace plat::zip
