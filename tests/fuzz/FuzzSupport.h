#pragma once
// Helpers shared by the fuzz targets: a property check that stops the run, and the split of an
// input into fields.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property the target checks: on failure it names the line and aborts, so libFuzzer keeps the
// input and the replay test fails on it.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// The input cut at its first count - 1 bytes 0x01; the last field is the rest, 0x01 bytes and
// all. Missing fields are empty.
inline QList<QByteArray> SplitFields(const std::uint8_t* data, std::size_t size, int count) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> fields;
    qsizetype at = 0;
    while (fields.size() < count - 1) {
        const qsizetype sep = input.indexOf('\x01', at);
        if (sep < 0)
            break;
        fields.append(input.mid(at, sep - at));
        at = sep + 1;
    }
    fields.append(input.mid(at));
    while (fields.size() < count)
        fields.append(QByteArray());
    return fields;
}
