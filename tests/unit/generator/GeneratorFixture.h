#pragma once
// A program folder with the generator's folders, a fake chat-completion service and the filings
// window object whose members carry the page generation's parameters.
#include "chat/ChatSettings.h"
#include "filings/ReportWindow.h"
#include "generator/GeneratorRun.h"
#include "platform/files/Files.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <memory>

namespace gentest {

// The model's answer: one JSON object with the page, the SQL and the two list fields.
inline QString Answer(const QString& html, const QString& sql, const QString& caption1 = "名称",
                      const QString& name1 = "name", const QString& caption2 = "価格",
                      const QString& name2 = "price") {
    const QJsonObject o{{"html", html},
                        {"sql", sql},
                        {"field1_caption", caption1},
                        {"field1_name", name1},
                        {"field2_caption", caption2},
                        {"field2_name", name2}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

inline const QByteArray kBom = "\xEF\xBB\xBF";

struct GeneratorFixture {
    testsupport::TempDir dir;
    testsupport::FakeChatServer chat{testsupport::FakeChatServer::Https};
    std::unique_ptr<QPlainTextEdit> memo;
    std::unique_ptr<TChatGPT> window;

    GeneratorFixture() {
        testsupport::EnsureQtApplication();
        plat::ForceDirectories(Folders().tmp);
        plat::ForceDirectories(Folders().wwwFmt);
        memo = std::make_unique<QPlainTextEdit>();
        window = std::make_unique<TChatGPT>();
        window->SetLogMemo(memo.get());
        window->generatorExchange().FChatApiKey = "sk-test-key-0123";
        window->generatorExchange().FOutputFolder = Folders().wwwFmt;
        window->generatorExchange().FPageKind = "card";
    }

    // The program folder of the run is the temporary folder.
    GeneratorFolders Folders() const { return {dir.path(), dir.file("tmp/"), dir.file("www/fmt/")}; }

    ChatSettings Settings(int responseTimeoutMs = 20000) const {
        ChatSettings s;
        s.baseUrl = chat.baseUrl();
        s.caFile = chat.caFile();
        s.connectTimeoutMs = 5000;
        s.responseTimeoutMs = responseTimeoutMs;
        return s;
    }

    // A picture file in the program folder.
    QString Picture(const QString& name = "pic.png",
                    const QByteArray& bytes = "\x89PNG\r\n\x1a\nDATA") const {
        dir.write(name, bytes);
        return dir.file(name);
    }

    // The memo's log texts without their time stamps ("hh:nn:ss" and two blanks).
    QStringList LogTexts() const {
        QStringList texts;
        for (const QString& line : memo->toPlainText().split('\n', Qt::SkipEmptyParts))
            texts << (line.size() > 10 && line[2] == ':' && line.mid(8, 2) == "  " ? line.mid(10) : line);
        return texts;
    }

    QString OutputFile(const QString& suffix) const {
        for (const QString& name : QDir(dir.file("output")).entryList(QDir::Files))
            if (name.endsWith(suffix))
                return dir.file("output/" + name);
        return {};
    }
};

} // namespace gentest
