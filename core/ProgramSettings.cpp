#include "core/ProgramSettings.h"

#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "core/ProtectedSettings.h"
#include "platform/files/Files.h"
#include "platform/ini/ProfileFile.h"
#include "platform/text/Text.h"

namespace {
const QString kBrowser = QStringLiteral("Browser");

// A file in another encoding (Shift_JIS, say) is read all the same; the line says where to look.
void ReportNotUtf8(const QString& path) {
    const std::optional<QByteArray> bytes = plat::ReadAllBytes(path);
    if (!bytes || bytes->startsWith("\xFF\xFE"))
        return;
    const qsizetype line = plat::FirstLineNotUtf8(*bytes);
    if (line == 0)
        return;
    const QString text = QStringLiteral("Settings file \"%1\" is not valid UTF-8 at line %2: its non-ASCII "
                                        "text is misread; save the file as UTF-8")
                             .arg(path)
                             .arg(line);
    WriteLog(text);
    WriteStandardError(text);
}

} // namespace

void ReadProgramSettings(const plat::ProfileFile& ini, const ProgramFolders& folders,
                         ProgramSettings& settings) {
    ReportNotUtf8(ini.path());
    settings.chromeExe = ini.ReadString(kBrowser, QStringLiteral("ChromeExe"), QString());
    settings.profileDir = ini.ReadString(kBrowser, QStringLiteral("ProfileDir"), QString());
    if (settings.profileDir.isEmpty())
        settings.profileDir = folders.exe + QStringLiteral("chrome_profile");
    ini.ReadString(QStringLiteral("HTTPServer"), QStringLiteral("Bindings"), QStringLiteral("127.0.0.1"));
    ini.ReadInteger(QStringLiteral("HTTPServer"), QStringLiteral("Port"), 8080);
    const QString apiKey = ini.ReadString(QStringLiteral("ChatGPT"), QStringLiteral("apiKey"), QString());
    settings.model = ini.ReadString(QStringLiteral("ChatGPT"), QStringLiteral("model"), QString());
    settings.entropy = ini.ReadString(QStringLiteral("Protect"), QStringLiteral("Entropy"),
                                      QString::fromLatin1(kDefaultEntropy));
    DecryptSetting(apiKey, settings.apiKey, settings.entropy);
    settings.cdpPort = ini.ReadInteger(kBrowser, QStringLiteral("Port"), 9222);
    settings.timeout = ini.ReadInteger(kBrowser, QStringLiteral("Timeout"), 0);
    settings.showBrowserWindow = ini.ReadInteger(kBrowser, QStringLiteral("ShowBrowserWindow"), 1);
    settings.showDevTools = ini.ReadInteger(kBrowser, QStringLiteral("ShowDevTools"), 0);
    settings.defaultSleep = ini.ReadInteger(kBrowser, QStringLiteral("DefaultSleep"), 0);
    settings.saveLog = ini.ReadInteger(kBrowser, QStringLiteral("SaveLog"), 0);
    settings.quit = ini.ReadInteger(kBrowser, QStringLiteral("Quit"), 0);
    settings.userAgent = ini.ReadString(kBrowser, QStringLiteral("UserAgent"), settings.userAgent);
    settings.loadEndJS = ini.ReadString(kBrowser, QStringLiteral("LoadEndJS"), QString());
    settings.bridgeOrigins = ini.ReadString(kBrowser, QStringLiteral("BridgeOrigins"), QString());
}

void WriteMissingUserAgent(plat::ProfileFile& ini, const ProgramSettings& settings) {
    if (!ini.ValueExists(kBrowser, QStringLiteral("UserAgent")))
        ini.WriteString(kBrowser, QStringLiteral("UserAgent"), settings.userAgent);
}

DatabaseSettings ReadDatabaseSettings(const plat::ProfileFile& ini) {
    const QString section = QStringLiteral("database");
    DatabaseSettings db;
    db.hostName = ini.ReadString(section, QStringLiteral("HostName"), QString());
    db.database = ini.ReadString(section, QStringLiteral("Database"), QString());
    db.userName = ini.ReadString(section, QStringLiteral("UserName"), QString());
    db.password = ini.ReadString(section, QStringLiteral("Password"), QString());
    return db;
}
