#pragma once
// Fresh owners for the native command interpreter: a memo, a token list, a desktop that
// records what it is asked, a stand-in SQL engine and a program folder of its own; no page.
#include "commands/NativeCommandInterpreter.h"
#include "core/TokenList.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/QueuedMemo.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

class RecordingDesktop : public plat::desktop::Desktop {
  public:
    struct Chord {
        std::vector<unsigned long> keys;
        int holdMs;
        bool operator==(const Chord&) const = default;
    };
    std::vector<Chord> chords;
    std::vector<plat::desktop::WindowId> raised;

    void SendKeyChord(std::span<const unsigned long> keys, int holdMs) override {
        chords.push_back({{keys.begin(), keys.end()}, holdMs});
    }
    bool ForceForegroundWindow(plat::desktop::WindowId window) override {
        raised.push_back(window);
        return true;
    }
};

class CommandFixture : public ::testing::Test {
  protected:
    CommandFixture() {
        tokenList.FTokens = std::make_unique<QStringList>();
        memo.setPlainText(QStringLiteral("Memo1"));
        QDir().mkpath(dir.file("include"));
        QDir().mkpath(dir.file("format"));
    }

    NativeCommandOwners owners() {
        NativeCommandOwners o;
        o.memo = &memoLines;
        o.tokens = &tokenList;
        o.desktop = &desktop;
        o.mainWindow = &mainWindow;
        o.executeSql = [this](const QString& script) {
            sqlScripts << script;
            return 0;
        };
        o.folders = ProgramFoldersOf(dir.path());
        o.writeLogLine = [this](const QString& line) { log << line; };
        return o;
    }

    // One call, with the log of that call alone.
    std::optional<QString> run(const QString& text) {
        log.clear();
        return interpreter.ExecuteNative(text);
    }
    // The log lines of the last call after the interpreter's own two.
    QStringList commandLog() const { return log.mid(2); }

    struct QtFirst {
        QtFirst() { testsupport::EnsureQtApplication(); }
    } qtFirst; // before the widgets
    testsupport::TempDir dir;
    QPlainTextEdit memo;
    plat::QueuedMemo memoLines{&memo}; // what the interpreter sets the text through
    QWidget mainWindow;
    TokenList tokenList;
    RecordingDesktop desktop;
    QStringList sqlScripts, log;
    NativeCommandInterpreter interpreter{owners()};
};

// The memo after a failure: "err" and two line breaks.
inline bool MemoShowsErr(const QPlainTextEdit& memo) {
    return memo.toPlainText() == QStringLiteral("err\n\n");
}
