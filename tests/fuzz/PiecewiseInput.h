#pragma once
// The fuzz input as an inflater's byte source that hands out at most piece bytes a call, and a
// sink that keeps the output up to a cap, so a target can compare whole and piecewise reading.
#include "platform/text/Exception.h"
#include "platform/zip/Streams.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

inline plat::zip::ByteSource PiecewiseSource(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    auto pos = std::make_shared<std::size_t>(0);
    return [=](unsigned char* buf, std::size_t max) {
        const std::size_t n = std::min({max, piece, size - *pos});
        std::copy_n(data + *pos, n, buf);
        *pos += n;
        return n;
    };
}

// Appends to out; more than maxOutput bytes in all throws tooLong.
inline plat::zip::ByteSink CappedSink(QByteArray& out, std::size_t maxOutput, const QString& tooLong) {
    return [&out, maxOutput, tooLong](const unsigned char* bytes, std::size_t n) {
        if (n > maxOutput - static_cast<std::size_t>(out.size()))
            throw plat::Exception(tooLong);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n));
    };
}
