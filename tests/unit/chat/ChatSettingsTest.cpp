/*
 * Writes settings text to a file in a temporary folder, reads it back through plat::ProfileFile
 * and ReadChatSettings, and checks the values and the request address and size limit made from
 * them. The last test needs no file and builds the address from a base set by hand.
 */
#include "chat/ChatSettings.h"
#include "platform/ini/ProfileFile.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ChatSettingsTest : public testing::Test {
  protected:
    // Truncating lets one test call this repeatedly, each time with only the new text. The file is
    // closed before it is read, so no text is still waiting in the buffer.
    ChatSettings Read(const QByteArray& ini) {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        file.close();
        return ReadChatSettings(plat::ProfileFile(path()));
    }
    QString path() const { return dir_.file(QStringLiteral("config.ini")); }
    testsupport::TempDir dir_;
};

TEST_F(ChatSettingsTest, MissingSectionGivesTheDefaults) {
    const ChatSettings s = Read("[Browser]\r\nPort=9222\r\n");
    EXPECT_EQ(s.baseUrl, QStringLiteral("https://api.openai.com"));
    EXPECT_TRUE(s.caFile.isEmpty());
    EXPECT_EQ(s.connectTimeoutMs, 15000);
    EXPECT_EQ(s.responseTimeoutMs, 180000);
    // 8 << 20 is 8388608 bytes, or 8 MiB.
    EXPECT_EQ(s.maxReplyBytes, 8 << 20);
    EXPECT_EQ(ChatCompletionsUrl(s), QStringLiteral("https://api.openai.com/v1/chat/completions"));
}

TEST_F(ChatSettingsTest, ReadsEveryValue) {
    // Section and key names match in any case, blanks around a value are dropped, and 0x10 is read
    // as hexadecimal, giving 16.
    const ChatSettings s = Read("[chatgpt]\r\nbaseurl = http://127.0.0.1:8000/ \r\nCAFile=/etc/x/ca.pem\r\n"
                                "ConnectTimeout=2500\r\nResponseTimeout=0x10\r\nMaxReplyBytes=1000\r\n");
    EXPECT_EQ(s.baseUrl, QStringLiteral("http://127.0.0.1:8000/"));
    EXPECT_EQ(s.caFile, QStringLiteral("/etc/x/ca.pem"));
    EXPECT_EQ(s.connectTimeoutMs, 2500);
    EXPECT_EQ(s.responseTimeoutMs, 16);
    EXPECT_EQ(s.maxReplyBytes, 1000);
    EXPECT_EQ(ChatRequest(s).maxBodyBytes, 1000u);
    EXPECT_EQ(ChatCompletionsUrl(s), QStringLiteral("http://127.0.0.1:8000/v1/chat/completions"));
}

TEST_F(ChatSettingsTest, BrokenTimeOutsKeepTheirDefaults) {
    // Zero, a negative number, a word and an empty value each fall back to the default.
    for (const QByteArray& value : {QByteArray("0"), QByteArray("-5"), QByteArray("soon"), QByteArray("")}) {
        const ChatSettings s = Read("[ChatGPT]\r\nConnectTimeout=" + value + "\r\nResponseTimeout=" + value +
                                    "\r\nMaxReplyBytes=" + value + "\r\n");
        EXPECT_EQ(s.maxReplyBytes, 8 << 20) << value.toStdString();
        EXPECT_EQ(s.connectTimeoutMs, 15000) << value.toStdString();
        EXPECT_EQ(s.responseTimeoutMs, 180000) << value.toStdString();
    }
}

TEST_F(ChatSettingsTest, RelativeCaFileIsBesideTheSettingsFile) {
    const ChatSettings s = Read("[ChatGPT]\r\nCAFile=certs/test-ca.pem\r\n");
    // A relative path is joined to the settings file's folder; the absolute one in ReadsEveryValue
    // stayed as written.
    EXPECT_EQ(s.caFile, dir_.file(QStringLiteral("certs/test-ca.pem")));
}

TEST(ChatCompletionsUrlTest, TrailingSlashesGoBeforeThePath) {
    ChatSettings s;
    for (const char* base :
         {"https://llm.example:8443", "https://llm.example:8443/", "https://llm.example:8443//"}) {
        s.baseUrl = QString::fromLatin1(base);
        EXPECT_EQ(ChatCompletionsUrl(s), QStringLiteral("https://llm.example:8443/v1/chat/completions"))
            << base;
    }
}

} // namespace
