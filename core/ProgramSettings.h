#pragma once
// The settings of config.ini that the program's owners are handed: the section Browser, the
// chat key and model, the entropy of the protected settings and the database. Read once at
// start; a value never read keeps the owner's own default.
#include <QString>

namespace plat {
class ProfileFile;
}
struct ProgramFolders;

struct ProgramSettings {
    // [Browser]
    QString chromeExe;  // empty: the first known browser on PATH
    QString profileDir; // the profile folder; the program folder's chrome_profile when not set
    int cdpPort = 0;
    int showBrowserWindow = 0;
    int showDevTools = 0;
    int timeout = 0;      // the step watchdog
    int defaultSleep = 0; // a sleep after every other step
    int quit = 0;         // 1: the program ends after the last step
    int saveLog = 0;      // the log's file switch; the construction applies it (g_SaveLog)
    QString userAgent;
    QString loadEndJS;     // the include script run after every page load
    QString bridgeOrigins; // the operator's trusted origins
    // [ChatGPT] and [Protect]
    QString apiKey; // decrypted
    QString model;
    QString entropy; // associated data of the protected settings
};

// The section database: where the SQL scripts run.
struct DatabaseSettings {
    QString hostName, database, userName, password;
};

// Reads the settings into settings in the program's order; SaveLog only into settings.saveLog,
// for the caller to switch the log's file with. A file that is not valid UTF-8 (and has no UTF-16
// mark) is read all the same, with a log and standard-error line that names it and its first line
// that is not valid. A read that throws leaves what was read before it.
void ReadProgramSettings(const plat::ProfileFile& ini, const ProgramFolders& folders,
                         ProgramSettings& settings);

// Writes the UserAgent read (settings.userAgent) back when the section Browser has none. Throws
// plat::IniWriteError when the file cannot be written.
void WriteMissingUserAgent(plat::ProfileFile& ini, const ProgramSettings& settings);

// Reads the section database.
DatabaseSettings ReadDatabaseSettings(const plat::ProfileFile& ini);
