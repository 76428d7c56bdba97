/*
 * Seals and opens byte strings with plat::UserDataProtector and checks that a blob opens only
 * unchanged, with the same entropy and with the same key file. Protect creates the key file on
 * first use, with private modes, and later objects on the same path read it again; Unprotect never
 * creates one. Further cases cover a malformed key, a folder that cannot be made, and threads
 * racing to create the key. The last tests check the default key path taken from the environment,
 * and that wiping one string spares a copy sharing its buffer.
 */
#include "platform/protect/Protect.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16Le.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using testsupport::Utf16Le;

mode_t ModeOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Drops the file type and keeps the permission bits: 0100600 for a regular file becomes 0600.
    // A failed stat gives 0, which matches none of the modes expected below.
    return st.st_mode & 07777;
}

class UserDataProtectorTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& rel) const { return dir_.file(rel); }

    testsupport::TempDir dir_;
    const QByteArray secret_ = Utf16Le(QStringLiteral("sk-秘密-key"));
    const QByteArray entropy_ = Utf16Le(QStringLiteral("PinLeaf_71539860_4"));
};

TEST_F(UserDataProtectorTest, RoundTripsWithAndWithoutEntropy) {
    plat::UserDataProtector p(path("cfg/protect.key"));
    for (const QByteArray& entropy : {entropy_, QByteArray()}) {
        // The empty text gives the smallest blob, 24 + 0 + 16 = 40 bytes, and the long one gives
        // 100040.
        for (const QByteArray& plain : {secret_, QByteArray(), QByteArray(100000, 'x')}) {
            QString error;
            const std::optional<QByteArray> blob = p.Protect(plain, entropy, &error);
            ASSERT_TRUE(blob) << error.toStdString();
            // Nonce, then the sealed text with its 16-byte tag.
            EXPECT_EQ(blob->size(), 24 + plain.size() + 16);
            // Every array contains the empty one, so the check would fail for an empty text.
            if (!plain.isEmpty()) {
                EXPECT_FALSE(blob->contains(plain));
            }
            // A failed call gives an empty optional, which is not equal to an empty array, so
            // failure and an empty text stay distinct.
            EXPECT_EQ(p.Unprotect(*blob, entropy), plain);
        }
    }
}

TEST_F(UserDataProtectorTest, EachSealUsesAFreshNonce) {
    plat::UserDataProtector p(path("protect.key"));
    const auto a = p.Protect(secret_, entropy_);
    const auto b = p.Protect(secret_, entropy_);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->left(24), b->left(24));
    EXPECT_NE(*a, *b);
    EXPECT_EQ(p.Unprotect(*a, entropy_), secret_);
    EXPECT_EQ(p.Unprotect(*b, entropy_), secret_);
}

TEST_F(UserDataProtectorTest, WrongEntropyFails) {
    plat::UserDataProtector p(path("protect.key"));
    const auto blob = p.Protect(secret_, entropy_);
    ASSERT_TRUE(blob);
    EXPECT_FALSE(p.Unprotect(*blob, QByteArray()));
    // Differs from the right entropy only in its last character.
    EXPECT_FALSE(p.Unprotect(*blob, Utf16Le(QStringLiteral("PinLeaf_71539860_5"))));
    // The same text as 8-bit bytes is other associated data.
    EXPECT_FALSE(p.Unprotect(*blob, QByteArray("PinLeaf_71539860_4")));

    const auto plainBlob = p.Protect(secret_, QByteArray());
    ASSERT_TRUE(plainBlob);
    // The other direction: a blob sealed without entropy must not open when some is given.
    EXPECT_FALSE(p.Unprotect(*plainBlob, entropy_));
}

TEST_F(UserDataProtectorTest, TamperedOrTruncatedBlobFails) {
    plat::UserDataProtector p(path("protect.key"));
    const auto blob = p.Protect(secret_, entropy_);
    ASSERT_TRUE(blob);
    // A byte of the nonce, of the sealed text and of the tag.
    for (qsizetype at : {qsizetype(0), qsizetype(23), qsizetype(24), blob->size() - 1}) {
        QByteArray bad = *blob;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        EXPECT_FALSE(p.Unprotect(bad, entropy_)) << "byte " << at;
    }
    EXPECT_FALSE(p.Unprotect(blob->left(blob->size() - 1), entropy_));
    // One byte short of the 40 that a nonce and a tag need by themselves.
    EXPECT_FALSE(p.Unprotect(blob->left(39), entropy_));
    EXPECT_FALSE(p.Unprotect(QByteArray(), entropy_));
    EXPECT_FALSE(p.Unprotect(*blob + "x", entropy_));
}

TEST_F(UserDataProtectorTest, OtherKeyFileFails) {
    plat::UserDataProtector a(path("a/protect.key"));
    plat::UserDataProtector b(path("b/protect.key"));
    const auto blobA = a.Protect(secret_, entropy_);
    const auto blobB = b.Protect(secret_, entropy_);
    ASSERT_TRUE(blobA && blobB);
    // Each path got a key of its own on first use, so neither object can open the other's blob,
    // although secret and entropy are the same.
    EXPECT_FALSE(b.Unprotect(*blobA, entropy_));
    EXPECT_FALSE(a.Unprotect(*blobB, entropy_));
}

TEST_F(UserDataProtectorTest, UnprotectWithoutKeyFileFailsAndCreatesNothing) {
    plat::UserDataProtector writer(path("w/protect.key"));
    const auto blob = writer.Protect(secret_, entropy_);
    ASSERT_TRUE(blob);

    plat::UserDataProtector reader(path("missing/protect.key"));
    EXPECT_FALSE(reader.Unprotect(*blob, entropy_));
    // A new key could not open the old blob anyway, so a failed read must leave neither file nor
    // folder behind.
    EXPECT_FALSE(QFile::exists(path("missing/protect.key")));
    EXPECT_FALSE(QDir(path("missing")).exists());
}

TEST_F(UserDataProtectorTest, KeyFileIsCreatedPrivateAndThenReused) {
    const QString key = path("new/nested/morvexa/protect.key");
    plat::UserDataProtector p(key);
    const auto first = p.Protect(secret_, entropy_);
    ASSERT_TRUE(first);
    EXPECT_EQ(ModeOf(key), 0600u);
    EXPECT_EQ(ModeOf(path("new/nested/morvexa")), 0700u);
    // The outermost new folder must be private too, not just the one that holds the key.
    EXPECT_EQ(ModeOf(path("new")), 0700u);
    EXPECT_EQ(QFileInfo(key).size(), 32);
    // No temporary file is left beside the key.
    EXPECT_EQ(QDir(path("new/nested/morvexa")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("protect.key")});

    QFile f(key);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = f.readAll();
    f.close();

    // A new object has nothing but the path in common with the first, so it must find the key on
    // disk. Were the key written anew, the blob in first could no longer be opened.
    const auto second = plat::UserDataProtector(key).Protect(secret_, entropy_);
    ASSERT_TRUE(second);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), keyBytes);
    EXPECT_EQ(plat::UserDataProtector(key).Unprotect(*first, entropy_), secret_);
}

TEST_F(UserDataProtectorTest, MalformedKeyFileIsRefusedAndKept) {
    const QString key = path("protect.key");
    {
        // The block closes the file, so the bytes are on disk before the protector reads them.
        QFile f(key);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("short key");
    }
    plat::UserDataProtector p(key);
    QString error;
    // The file has 9 bytes where a key has 32. It is refused and not replaced, because overwriting
    // a key would make everything sealed with it unreadable.
    EXPECT_FALSE(p.Protect(secret_, entropy_, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(key);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("short key"));
}

TEST_F(UserDataProtectorTest, KeyFolderThatCannotBeMadeGivesAnError) {
    {
        // A plain file stands where a folder is needed, so creating the path below it fails
        // whatever rights the user has.
        QFile f(path("plainfile"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    plat::UserDataProtector p(path("plainfile/morvexa/protect.key"));
    QString error;
    EXPECT_FALSE(p.Protect(secret_, entropy_, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(UserDataProtectorTest, RacingFirstUsesAgreeOnOneKey) {
    for (int round = 0; round < 20; ++round) {
        // A fresh folder in each round makes every round a first use again.
        const QString key = path(QStringLiteral("race%1/protect.key").arg(round));
        constexpr int kThreads = 8;
        // Sized before the threads start, so each thread writes to its own element and no lock is
        // needed.
        std::vector<std::optional<QByteArray>> blobs(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back(
                [&, i] { blobs[i] = plat::UserDataProtector(key).Protect(secret_, entropy_); });
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_TRUE(blobs[i]) << "round " << round << " thread " << i;
            // Opens each blob with the key that ended up on disk. A thread that had sealed with a
            // key of its own that lost the race would fail here.
            EXPECT_EQ(plat::UserDataProtector(key).Unprotect(*blobs[i], entropy_), secret_)
                << "round " << round << " thread " << i;
        }
    }
}

// Puts an environment variable back as it was when the scope ends, even if a test returns early.
// The name is kept as a pointer, so it must outlive the guard, as a literal does.
struct EnvGuard {
    explicit EnvGuard(const char* name)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(DefaultKeyFile, FollowsXdgConfigHomeElseHome) {
    EnvGuard xdg("XDG_CONFIG_HOME");
    EnvGuard home("HOME");
    qputenv("HOME", "/home/someone");

    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(plat::UserDataProtector::DefaultKeyFile(QStringLiteral("morvexa")),
              QStringLiteral("/tmp/cfg/morvexa/protect.key"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::UserDataProtector::DefaultKeyFile(QStringLiteral("morvexa")),
              QStringLiteral("/home/someone/.config/morvexa/protect.key"));
    // An empty value and a relative path both count as not set, so the folder under HOME is used.
    for (const char* ignored : {"", "relative/cfg"}) {
        qputenv("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(plat::UserDataProtector::DefaultKeyFile(QStringLiteral("app")),
                  QStringLiteral("/home/someone/.config/app/protect.key"))
            << ignored;
    }
}

TEST(Wipe, LeavesASharedCopyAlone) {
    QByteArray a("shared");
    // Both arrays share one buffer until one of them is written to. Overwriting it in place
    // without regard to that would destroy the text of a as well.
    QByteArray b = a;
    plat::WipeBytes(b);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(a, QByteArray("shared"));
    QString s = QString::fromLatin1("shared");
    QString t = s;
    plat::WipeString(t);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(s, QStringLiteral("shared"));
}

} // namespace
