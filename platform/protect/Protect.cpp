/*
 * Seals and opens byte strings with libsodium's XChaCha20-Poly1305 under a random key kept in a
 * file, and adds helpers that wipe buffers and read and write Base64. Protect creates the key file
 * and its folders on first use, while Unprotect accepts only a key that exists. Both go through
 * loadKey, which reads the file afresh on each call, and both wipe their copy of the key when
 * done. A sealed blob is the nonce followed by the ciphertext and its tag, so Unprotect needs only
 * the blob, the key file and the same entropy.
 */
#include "platform/protect/Protect.h"

#include "platform/files/Files.h"
#include "platform/text/Text.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// These are 32, 24 and 16 bytes. A blob is thus 40 bytes longer than its plain text: 100 bytes
// become 140.
constexpr int kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// sodium_init gives 0 on the first success, 1 when the library was already set up and -1 on
// failure, hence the test for >= 0. The outcome is kept, so a failure is not tried again.
bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Closes a descriptor on every path.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
    return WriteAllToFd(fd, data, size);
}

// Missing stands apart from Failed because loadKey answers it by creating a key; an unreadable
// file must not lead there.
enum class ReadResult { Ok, Missing, Failed };

// Reads the key file; it must hold exactly the key bytes.
ReadResult ReadKey(const QByteArray& path, QByteArray& key, QString* error) {
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        SetError(error, QStringLiteral("cannot open the key file %1: %2")
                            .arg(QString::fromLocal8Bit(path), ErrnoText(errno)));
        return ReadResult::Failed;
    }
    // One byte more than a key, so that a longer file shows itself: 31 bytes give got = 31 and a
    // longer file gives 33, and both are refused. Only 32 bytes followed by the end of the file
    // pass.
    key = QByteArray(kKeyBytes + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        ssize_t n = ::read(fd.get(), key.data() + got, static_cast<size_t>(key.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, QStringLiteral("cannot read the key file %1: %2")
                                .arg(QString::fromLocal8Bit(path), ErrnoText(errno)));
            WipeBytes(key);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got != kKeyBytes) {
        SetError(error, QStringLiteral("the key file %1 is not a %2-byte key")
                            .arg(QString::fromLocal8Bit(path))
                            .arg(kKeyBytes));
        WipeBytes(key);
        return ReadResult::Failed;
    }
    key.truncate(kKeyBytes);
    return ReadResult::Ok;
}

// Creates the folder and its missing parents, each new level private to the user.
bool MakePrivateDirs(const QByteArray& dir, QString* error) {
    // stat follows links, so a link to a folder is accepted. The mode of a folder that already
    // exists is left as it is.
    struct stat st;
    if (::stat(dir.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        SetError(error, QStringLiteral("%1 is not a folder").arg(QString::fromLocal8Bit(dir)));
        return false;
    }
    // Parents come first: for /a/b/c with only /a present, the calls go down to /a, then make /a/b
    // and /a/b/c. A slash at position 0 ends the descent, as the root needs no creating.
    const qsizetype slash = dir.lastIndexOf('/');
    if (slash > 0 && !MakePrivateDirs(dir.left(slash), error))
        return false;
    // EEXIST is fine: another process may have made this level since the stat above.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        SetError(error, QStringLiteral("cannot create the folder %1: %2")
                            .arg(QString::fromLocal8Bit(dir), ErrnoText(errno)));
        return false;
    }
    return true;
}

// Writes a fresh key to a private temporary file beside the key file and links it
// into place. link() never replaces an existing file, so of two first uses racing
// here exactly one key wins and the loser reads it back; no reader ever sees a
// partly written key.
enum class CreateResult { Created, Exists, Failed };

CreateResult CreateKey(const QByteArray& path, QString* error) {
    // Beside the key file because link() works only within one file system; mkostemp replaces the
    // X's with a unique ending.
    QByteArray temp = path + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        SetError(error, QStringLiteral("cannot create the key file %1: %2")
                            .arg(QString::fromLocal8Bit(path), ErrnoText(errno)));
        return CreateResult::Failed;
    }
    QByteArray key(kKeyBytes, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    // Mode, content and fsync all come before the link, so the final name cannot appear for a key
    // whose bytes have not been flushed.
    const bool written = ::fchmod(fd.get(), 0600) == 0 &&
                         WriteAll(fd.get(), key.constData(), static_cast<size_t>(key.size())) &&
                         ::fsync(fd.get()) == 0;
    WipeBytes(key);
    if (!written) {
        SetError(error, QStringLiteral("cannot write the key file %1: %2")
                            .arg(QString::fromLocal8Bit(path), ErrnoText(errno)));
        ::unlink(temp.constData());
        return CreateResult::Failed;
    }
    // After a successful link the file has two names, and removing the temporary one leaves the
    // key in place. The errno is saved first because unlink may overwrite it.
    const int linked = ::link(temp.constData(), path.constData());
    const int linkErrno = errno;
    ::unlink(temp.constData());
    if (linked == 0)
        return CreateResult::Created;
    // No error: another first use was quicker, and loadKey reads that key in its next round.
    if (linkErrno == EEXIST)
        return CreateResult::Exists;
    errno = linkErrno;
    SetError(error, QStringLiteral("cannot create the key file %1: %2")
                        .arg(QString::fromLocal8Bit(path), ErrnoText(errno)));
    return CreateResult::Failed;
}

// The value of each ASCII character in the standard alphabet, -1 for every other one.
constexpr std::array<signed char, 128> kBase64Values = [] {
    // Filled at compile time: 'A' is 0, 'a' 26, '0' 52, '+' 62 and '/' 63. The loop stops at 64 to
    // leave out the string's closing zero.
    std::array<signed char, 128> values{};
    values.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}();

int Base64Value(char16_t u) {
    // The range test must come before the index: a UTF-16 unit can be as large as 65535 and the
    // table has 128 places.
    return u < 128 ? kBase64Values[u] : -1;
}

} // namespace

void WipeBytes(QByteArray& bytes) {
    // Asked before data() is called, since data() on a shared buffer makes a private copy and the
    // wipe would hit only that. A caller that wants the bytes gone must hold the sole reference.
    if (!bytes.isEmpty() && !bytes.isDetached()) {
        // Another copy shares the buffer; it is not ours to overwrite.
        bytes.clear();
        return;
    }
    // sodium_memzero is used because a compiler may drop a plain memset on a buffer that is not
    // read again.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void WipeString(QString& text) {
    // The same rule for shared buffers as in WipeBytes. The size counts UTF-16 units of two bytes,
    // so 10 characters clear 20 bytes.
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

QString Base64Encode(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> Base64DecodeStrict(const QString& text) {
    // One pass straight into the output (a capture's data is megabytes): blanks anywhere are
    // skipped, and "=" may only fill the last one or two places of the last group.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    // The writes through o are unchecked and rely on the size above being an upper bound: 8
    // characters reserve 8 / 4 * 3 + 3 = 9 bytes and yield at most 6.
    char* o = out.data();
    unsigned group = 0;
    int inGroup = 0; // characters of the group under way
    int padding = 0;
    const auto* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Whole groups of four alphabet characters, nearly all of a capture's data, are
        // decoded at once; anything else takes the character-by-character path below.
        if (inGroup == 0 && padding == 0) {
            while (end - p >= 4) {
                const int a = Base64Value(p[0]);
                const int b = Base64Value(p[1]);
                const int c = Base64Value(p[2]);
                const int d = Base64Value(p[3]);
                // A value of -1 has all its bits set, so the OR is negative as soon as one of the
                // four is no alphabet character. p has not moved yet, and the slow path looks at
                // the same characters again.
                if ((a | b | c | d) < 0)
                    break;
                // "TWFu" has the values 19, 22, 5 and 46, which make 0x4D616E, the bytes of "Man".
                const auto whole = static_cast<unsigned>((a << 18) | (b << 12) | (c << 6) | d);
                *o++ = static_cast<char>((whole >> 16) & 0xff);
                *o++ = static_cast<char>((whole >> 8) & 0xff);
                *o++ = static_cast<char>(whole & 0xff);
                p += 4;
            }
            if (p == end)
                break;
        }
        const char16_t u = *p++;
        // A blank leaves group and inGroup untouched, so a group may be split by a line break;
        // once it is complete, the fast path takes over again.
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n')
            continue;
        if (u == '=') {
            if (++padding > 2)
                return std::nullopt;
            continue;
        }
        const int v = Base64Value(u);
        // Data after a "=" is refused, so two padded texts joined together, such as "TQ==TQ==", do
        // not decode.
        if (v < 0 || padding > 0)
            return std::nullopt;
        group = (group << 6) | static_cast<unsigned>(v);
        if (++inGroup == 4) {
            *o++ = static_cast<char>((group >> 16) & 0xff);
            *o++ = static_cast<char>((group >> 8) & 0xff);
            *o++ = static_cast<char>(group & 0xff);
            group = 0;
            inGroup = 0;
        }
    }
    // With padding the last group must come to exactly four: "TWE=" is 3 + 1 and "TQ==" is 2 + 2,
    // while "TWFu=" is 0 + 1 and fails. Without padding no group may be left open, so "TWE" fails
    // too. Empty text passes and gives empty bytes.
    if (padding > 0 ? inGroup + padding != 4 : inGroup != 0)
        return std::nullopt;
    // Two characters carry 12 bits, of which the top 8 are the byte: "TQ" gives 1232, and 1232 >>
    // 4 is 77, "M". Three carry 18 bits, two bytes and 2 bits to drop.
    if (inGroup == 2) {
        *o++ = static_cast<char>((group >> 4) & 0xff);
    } else if (inGroup == 3) {
        *o++ = static_cast<char>((group >> 10) & 0xff);
        *o++ = static_cast<char>((group >> 2) & 0xff);
    }
    // Cuts off the uninitialized rest of the estimate.
    out.truncate(o - out.constData());
    return out;
}

QString UserDataProtector::DefaultKeyFile(const QString& appName) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.config");
    // With XDG_CONFIG_HOME set to /cfg and the name "demo" this gives /cfg/demo/protect.key.
    // Nothing is created here; the folders come with the first Protect.
    return base + QLatin1Char('/') + appName + QStringLiteral("/protect.key");
}

UserDataProtector::UserDataProtector(QString keyFilePath) : keyFile_(std::move(keyFilePath)) {}

// Hands the caller a plain copy of the key, which the caller must wipe.
std::optional<QByteArray> UserDataProtector::loadKey(bool create, QString* error) const {
    if (!SodiumReady()) {
        SetError(error, QStringLiteral("the crypto library failed to start"));
        return std::nullopt;
    }
    if (keyFile_.isEmpty()) {
        SetError(error, QStringLiteral("no key file is set"));
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(keyFile_);
    QByteArray key;
    // A race with another first use ends in Exists, after which the other key is read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A first use takes two rounds: the first finds no file and creates it, the second reads
        // it back. So the key returned is the one in the file, whoever wrote it.
        switch (ReadKey(path, key, error)) {
        case ReadResult::Ok:
            return key;
        case ReadResult::Failed:
            return std::nullopt;
        case ReadResult::Missing:
            break;
        }
        // A newly made key could not open a blob sealed earlier, so Unprotect asks for none to be
        // created.
        if (!create) {
            SetError(error, QStringLiteral("the key file %1 does not exist").arg(keyFile_));
            return std::nullopt;
        }
        const qsizetype slash = path.lastIndexOf('/');
        if (slash > 0 && !MakePrivateDirs(path.left(slash), error))
            return std::nullopt;
        if (CreateKey(path, error) == CreateResult::Failed)
            return std::nullopt;
    }
    // Reached when the file was missing in both rounds although each one created it or found it
    // existing.
    SetError(error, QStringLiteral("the key file %1 vanished while it was created").arg(keyFile_));
    return std::nullopt;
}

std::optional<QByteArray> UserDataProtector::Protect(const QByteArray& plain, const QByteArray& entropy,
                                                     QString* error) const {
    std::optional<QByteArray> key = loadKey(true, error);
    if (!key)
        return std::nullopt;
    QByteArray blob(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    // Each call needs a new nonce, since repeating one under the same key breaks the cipher's
    // protection; 24 random bytes make a repeat negligible. Equal plain texts therefore give
    // different blobs.
    randombytes_buf(out, kNonceBytes);
    unsigned long long sealed = 0;
    // The entropy goes in as additional data: the tag covers it but the blob does not contain it,
    // so the caller must supply the same bytes to Unprotect.
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceBytes, &sealed,
                                               reinterpret_cast<const unsigned char*>(plain.constData()),
                                               static_cast<unsigned long long>(plain.size()),
                                               reinterpret_cast<const unsigned char*>(entropy.constData()),
                                               static_cast<unsigned long long>(entropy.size()), nullptr, out,
                                               reinterpret_cast<const unsigned char*>(key->constData()));
    WipeBytes(*key);
    blob.truncate(kNonceBytes + static_cast<qsizetype>(sealed));
    return blob;
}

std::optional<QByteArray> UserDataProtector::Unprotect(const QByteArray& blob,
                                                       const QByteArray& entropy) const {
    // The shortest valid blob is 40 bytes, an empty plain text. Anything less would make the size
    // of plain below negative.
    if (blob.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    std::optional<QByteArray> key = loadKey(false, nullptr);
    if (!key)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(blob.constData());
    QByteArray plain(blob.size() - kNonceBytes - kTagBytes, '\0');
    unsigned long long opened = 0;
    // The tag is checked against the ciphertext, nonce, entropy and key together; a change in one
    // of them gives a nonzero result, with no hint as to which.
    const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plain.data()), &opened, nullptr, in + kNonceBytes,
        static_cast<unsigned long long>(blob.size() - kNonceBytes),
        reinterpret_cast<const unsigned char*>(entropy.constData()),
        static_cast<unsigned long long>(entropy.size()), in,
        reinterpret_cast<const unsigned char*>(key->constData()));
    WipeBytes(*key);
    if (rc != 0) {
        WipeBytes(plain);
        return std::nullopt;
    }
    // An empty plain text comes back as an empty array inside the optional, so callers must test
    // the optional and not the size.
    plain.truncate(static_cast<qsizetype>(opened));
    return plain;
}

} // namespace plat
