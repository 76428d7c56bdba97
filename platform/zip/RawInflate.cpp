/*
 * Runs zlib's inflate between a source and a sink through buffers of fixed size, so memory use
 * does not grow with the stream. Stream ties zlib's state to the scope of InflateRaw, which frees
 * it also when the source, the sink or a check throws.
 */
#include "platform/zip/RawInflate.h"

#include "platform/text/Exception.h"

#include <array>
#include <zlib.h>

namespace plat::zip {
namespace {

class Stream {
  public:
    Stream() {
        // Negative window bits select raw Deflate, which has no zlib header and no checksum;
        // comparing a CRC is left to the caller.
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK)
            throw Exception(QStringLiteral("Deflate stream: zlib could not be set up"));
    }
    ~Stream() { inflateEnd(&z_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    z_stream* operator->() { return &z_; }
    z_stream* get() { return &z_; }

  private:
    z_stream z_{};
};

} // namespace

void InflateRaw(const ByteSource& in, const ByteSink& out) {
    Stream z;
    std::array<unsigned char, 16384> input{};
    std::array<unsigned char, 65536> output{};
    bool inputEnded = false;
    for (;;) {
        if (z->avail_in == 0 && !inputEnded) {
            const std::size_t n = in(input.data(), input.size());
            inputEnded = n == 0;
            z->next_in = input.data();
            z->avail_in = static_cast<uInt>(n);
        }
        z->next_out = output.data();
        z->avail_out = static_cast<uInt>(output.size());
        const int ret = inflate(z.get(), Z_NO_FLUSH);
        const std::size_t produced = output.size() - z->avail_out;
        if (produced > 0)
            out(output.data(), produced);
        if (ret == Z_STREAM_END)
            return;
        // Z_BUF_ERROR says only that no progress was possible. It is final once the source has
        // ended and no input is left; otherwise the next round brings more input or a fresh output
        // buffer.
        if (ret == Z_BUF_ERROR && inputEnded && z->avail_in == 0)
            throw Exception(QStringLiteral("Deflate stream: unexpected end of the compressed data"));
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            throw Exception(QStringLiteral("Deflate stream: ") +
                            QString::fromLatin1(z->msg ? z->msg : "invalid data"));
        }
        if (ret == Z_OK && produced == 0 && inputEnded && z->avail_in == 0)
            throw Exception(QStringLiteral("Deflate stream: unexpected end of the compressed data"));
    }
}

} // namespace plat::zip
