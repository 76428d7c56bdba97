// The morvexa-protect command: what it prints opens with the same key file and entropy.
#include "platform/protect/Protect.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16Le.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::Utf16Le;

// exitCode stays -1 when the program never started, ran out of time or crashed, so such a run
// matches neither the 0 nor the 1 that the tests expect.
struct CommandResult {
    int exitCode = -1;
    QByteArray out, err;
};

class ProtectCommandTest : public testing::Test {
  protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        ASSERT_TRUE(config_.isValid());
    }

    // Runs the command to its end and collects both streams. The child gets the current
    // environment with XDG_CONFIG_HOME replaced, which puts its key file under configHome and
    // leaves the user's own configuration alone.
    CommandResult run(const QByteArray& input, const QStringList& args, const QString& configHome) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MORVEXA_BIN_DIR "/morvexa-protect"), args);
        CommandResult r;
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "morvexa-protect did not start: " << p.errorString().toStdString();
            return r;
        }
        p.write(input);
        // Ends the child's standard input once the pending bytes are written; a child reading to
        // the end would otherwise wait until the 30-second limit.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) {
            ADD_FAILURE() << "morvexa-protect did not finish";
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    CommandResult run(const QByteArray& input, const QStringList& args = {}) const {
        return run(input, args, config_.path());
    }

    QString keyFile() const { return config_.file(QStringLiteral("morvexa/protect.key")); }

    // The printed value opened with the key file and the entropy text.
    std::optional<QString> open(const CommandResult& r, const QString& entropy) const {
        // Exactly one line is accepted: "abc" with one line break passes, while "abc" with none or
        // with two gives nullopt.
        if (!r.out.endsWith('\n') || r.out.count('\n') != 1)
            return std::nullopt;
        const std::optional<QByteArray> blob =
            plat::Base64DecodeStrict(QString::fromLatin1(r.out.chopped(1)));
        if (!blob)
            return std::nullopt;
        const std::optional<QByteArray> plain =
            plat::UserDataProtector(keyFile()).Unprotect(*blob, Utf16Le(entropy));
        if (!plain)
            return std::nullopt;
        // plain holds UTF-16 code units as bytes, so its size is halved: the 24 bytes of
        // sk-abc123XYZ give 12 characters. The constructor copies them, so the result outlives
        // plain.
        return QString(reinterpret_cast<const QChar*>(plain->constData()), plain->size() / 2);
    }

    testsupport::TempDir config_;
};

// secret is what must come back; it differs from input where a line break is dropped.
struct CommandCase {
    const char* input;
    QStringList args;
    const char* secret;
    const char* entropy;
};

class ProtectCommandCases : public ProtectCommandTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(ProtectCommandCases, PrintsAValueThatOpensToTheSecret) {
    const CommandCase& c = GetParam();
    const CommandResult r = run(QByteArray(c.input), c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Six bytes are enough to catch a partly printed secret. In each row they include a byte
    // outside the standard Base64 alphabet, such as the hyphen in mail-p, so the encoded value
    // cannot match by chance.
    EXPECT_FALSE(r.out.contains(QByteArray(c.secret).left(6))) << "the secret was printed";
    EXPECT_FALSE(r.err.contains(QByteArray(c.secret).left(6))) << "the secret was printed";
    EXPECT_EQ(open(r, QString::fromUtf8(c.entropy)), QString::fromUtf8(c.secret)) << r.out.toStdString();
}

// The last row shows that an empty entropy is a value of its own and does not bring back the
// default.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtectCommandCases,
    testing::Values(
        // One trailing line break, LF or CR LF, is dropped; the default entropy applies.
        CommandCase{"sk-abc123XYZ\n", {}, "sk-abc123XYZ", "PinLeaf_71539860_4"},
        CommandCase{"sk-abc123XYZ\r\n", {}, "sk-abc123XYZ", "PinLeaf_71539860_4"},
        CommandCase{"sk-abc123XYZ", {}, "sk-abc123XYZ", "PinLeaf_71539860_4"},
        CommandCase{"two-lines\n\n", {}, "two-lines\n", "PinLeaf_71539860_4"},
        CommandCase{"  spaced secret \n", {}, "  spaced secret ", "PinLeaf_71539860_4"},
        // Non-ASCII text goes in as UTF-16, a character outside the BMP as its pair.
        CommandCase{"パスワード\xF0\x9F\x94\x91\n", {}, "パスワード\xF0\x9F\x94\x91", "PinLeaf_71539860_4"},
        CommandCase{"mail-pass\n", {"--entropy", "Other_Entropy"}, "mail-pass", "Other_Entropy"},
        CommandCase{"mail-pass\n", {"--entropy=鍵の種"}, "mail-pass", "鍵の種"},
        CommandCase{"mail-pass\n", {"--entropy", ""}, "mail-pass", ""}));

TEST_F(ProtectCommandTest, ValueIsBoundToTheEntropyAndKeyFileIsPrivate) {
    const CommandResult r = run("secret-value\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(open(r, QStringLiteral("PinLeaf_71539860_4")));
    EXPECT_FALSE(open(r, QStringLiteral("PinLeaf_71539860_5")));
    EXPECT_FALSE(open(r, QString()));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &st), 0);
    // The mask strips the file type but keeps the set-id and sticky bits, so only plain read and
    // write for the owner passes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A second run uses the same key.
    const CommandResult again = run("secret-value\n");
    ASSERT_EQ(again.exitCode, 0);
    // Equal input gives different output, so a test has to open the value rather than compare it
    // with a fixed text.
    EXPECT_NE(again.out, r.out);
    EXPECT_EQ(open(again, QStringLiteral("PinLeaf_71539860_4")), QStringLiteral("secret-value"));
    // The first value is opened again because a second run that replaced the key file would make
    // it unreadable.
    EXPECT_EQ(open(r, QStringLiteral("PinLeaf_71539860_4")), QStringLiteral("secret-value"));
}

TEST_F(ProtectCommandTest, HelpNamesTheSettingAndItsDefault) {
    const CommandResult r = run("", {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("--entropy"));
    EXPECT_TRUE(r.out.contains("Entropy"));
    EXPECT_TRUE(r.out.contains("Protect"));
    EXPECT_TRUE(r.out.contains("PinLeaf_71539860_4"));
    // The folder is new, so a key file here could only come from the help run, which must not
    // create one.
    EXPECT_FALSE(QFile::exists(keyFile()));
}

struct FailureCase {
    const char* what;
    QByteArray input;
    QStringList args;
    const char* message;
};

class ProtectCommandFailures : public ProtectCommandTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ProtectCommandFailures, ExitsOneWithAMessage) {
    const FailureCase& c = GetParam();
    const CommandResult r = run(c.input, c.args);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    // Standard output stays empty on failure, so a caller that captures it cannot take an error
    // text for a protected value.
    EXPECT_TRUE(r.out.isEmpty()) << c.what;
    EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("hunter2")) << c.what;
}

// A lone line break is dropped first and so counts as empty. The byte FF never occurs in UTF-8,
// and E3 81 is a three-byte character without its last byte.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtectCommandFailures,
    testing::Values(FailureCase{"empty input", "", {}, "no secret"},
                    FailureCase{"only a line break", "\n", {}, "no secret"},
                    FailureCase{"not UTF-8", "hunter2\xff\n", {}, "not UTF-8"},
                    FailureCase{"cut-off UTF-8", "hunter2\xe3\x81", {}, "not UTF-8"},
                    FailureCase{"unknown option", "hunter2\n", {"--bogus"}, "unknown argument"},
                    FailureCase{
                        "missing entropy value", "hunter2\n", {"--entropy"}, "--entropy needs a value"}));

TEST_F(ProtectCommandTest, KeyFolderThatCannotBeMadeFails) {
    // The configuration folder is a plain file, so no key can be created under it.
    const QString blocker = config_.file(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const CommandResult r = run("hunter2\n", {}, blocker);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("cannot protect the secret")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("hunter2"));
}

} // namespace
