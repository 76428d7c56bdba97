// morvexa-protect: turns a secret read from standard input into the protected
// value that config.ini holds for apiKey (section ChatGPT), Pass (section Mail) and SubscriptionKey (section
// Filings).
#include "core/ProtectedSettings.h"
#include "platform/protect/Protect.h"
#include "platform/text/Text.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Turns the secret on standard input into one Base64 line: it drops a line break, decodes UTF-8
// strictly, re-encodes as UTF-16LE and protects the bytes with the user's key file and an entropy
// text. The order of steps in main matters, because main wipes its copy of the secret once the
// next form exists or the step has failed. Errors go through Fail to standard error with exit code
// 1, so standard output carries nothing but the value or the requested help.
void PrintUsage(FILE* to) {
    std::fprintf(to,
                 "Usage: morvexa-protect [--entropy TEXT]\n"
                 "\n"
                 "Reads a secret from standard input (all of it; one trailing line break is\n"
                 "dropped), protects its UTF-16LE bytes with the key in\n"
                 "$XDG_CONFIG_HOME/morvexa/protect.key (created when missing) and prints the\n"
                 "Base64 value to put into config.ini (apiKey in [ChatGPT], Pass in [Mail], SubscriptionKey "
                 "in [Filings]).\n"
                 "\n"
                 "Options:\n"
                 "  --entropy TEXT  entropy text bound to the value; it must match the setting\n"
                 "                  Entropy of the section Protect in config.ini, whose default\n"
                 "                  is \"%s\" (also the default here)\n"
                 "  -h, --help      show this help\n",
                 kDefaultEntropy);
}

int Fail(const QString& message) {
    std::fprintf(stderr, "morvexa-protect: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Text as little-endian UTF-16 bytes, without a terminator.
QByteArray Utf16LeBytes(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar ch : text) {
        // The low byte goes first whatever the machine's own byte order: U+0041 gives 41 00 and
        // U+3042 gives 42 30. A character beyond U+FFFF is two QChars and so gives four bytes.
        out.append(static_cast<char>(ch.unicode() & 0xff));
        out.append(static_cast<char>(ch.unicode() >> 8));
    }
    return out;
}

// Appends to out until the end of input. On false, errno still holds the read error for main to
// report, and out may hold the part read before it.
bool ReadAllStdin(QByteArray& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0) {
            // A signal that interrupts the read is no error; the read is tried again.
            if (errno == EINTR)
                continue;
            std::memset(buffer, 0, sizeof buffer);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    std::memset(buffer, 0, sizeof buffer);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QString entropyText = QString::fromLatin1(kDefaultEntropy);
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--entropy") {
            if (i + 1 >= argc)
                return Fail(QStringLiteral("--entropy needs a value (see --help)"));
            entropyText = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.startsWith("--entropy=")) {
            entropyText = QString::fromLocal8Bit(arg.mid(10));
        } else {
            return Fail(
                QStringLiteral("unknown argument \"%1\" (see --help)").arg(QString::fromLocal8Bit(arg)));
        }
    }

    QByteArray input;
    // Reserve up front so the secret is not copied around the heap as it grows.
    input.reserve(64 * 1024);
    if (!ReadAllStdin(input)) {
        const QString reason = plat::ErrnoText(errno);
        plat::WipeBytes(input);
        return Fail(QStringLiteral("cannot read standard input: %1").arg(reason));
    }
    if (input.endsWith("\r\n"))
        input.chop(2);
    else if (input.endsWith('\n'))
        input.chop(1);

    // Stateless, so a cut-off sequence at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString secret = decoder.decode(input);
    const bool badText = decoder.hasError();
    plat::WipeBytes(input);
    if (badText) {
        plat::WipeString(secret);
        return Fail(QStringLiteral("standard input is not UTF-8 text"));
    }
    if (secret.isEmpty())
        return Fail(QStringLiteral("no secret on standard input"));

    QByteArray plain = Utf16LeBytes(secret);
    plat::WipeString(secret);

    const plat::UserDataProtector protector(
        plat::UserDataProtector::DefaultKeyFile(QString::fromLatin1(kProtectAppName)));
    QString error;
    const std::optional<QByteArray> blob = protector.Protect(plain, Utf16LeBytes(entropyText), &error);
    plat::WipeBytes(plain);
    if (!blob)
        return Fail(QStringLiteral("cannot protect the secret: %1").arg(error));

    const QByteArray line = plat::Base64Encode(*blob).toLatin1() + '\n';
    if (std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout) !=
            static_cast<size_t>(line.size()) ||
        std::fflush(stdout) != 0)
        return Fail(QStringLiteral("cannot write to standard output"));
    return 0;
}
