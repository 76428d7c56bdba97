#pragma once
// The page generator's run: from a title, a table name, a page kind and a chosen picture it has
// the chat-completion service write a page and its SQL, runs the SQL on the generator's in-memory
// SQLite database and writes the card or list page and the menu entries. It drives the
// generator controls of the main window that it is handed, and it uses the filings window object
// (ChatGPT) to carry the page generation's parameters and results.
#include "platform/sqlite/SqliteConnection.h"
#include "platform/ui/OpenDialog.h"
#include "review/ChatSettings.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

// The main window's widgets that the run uses.
struct GeneratorControls {
    QWidget* owner = nullptr;             // the main window: parent of the dialogs, owner of a new ChatGPT
    QComboBox* ComboBox1 = nullptr;       // the title
    QLineEdit* Edit2 = nullptr;           // the table name
    QPushButton* Button2 = nullptr;       // "アプリ生成": starts a run
    QPushButton* Button3 = nullptr;       // "選択": chooses the picture
    QRadioButton* RadioButton1 = nullptr; // kind "card"
    QRadioButton* RadioButton2 = nullptr; // kind "list"
    QLabel* Label5 = nullptr;             // the chosen picture's file name
    QPlainTextEdit* Memo10 = nullptr;     // the run's log
    QProgressBar* ProgressBar1 = nullptr;
};

// The main window's chat settings: FApiKey (decrypted), FModel and the section ChatGPT.
struct GeneratorSettings {
    QString apiKey;
    QString model;
    ChatSettings chat;
};

class GeneratorRun : public QObject {
  public:
    // The window keeps the object (it has no Qt parent).
    // Connects the two buttons' clicks and filters the keys typed into the table-name field.
    GeneratorRun(const GeneratorControls& controls, GeneratorSettings settings);

    // The run (the click of "アプリ生成"). A failure after the checks (an SQL error or refusal, a
    // file that cannot be read or written) throws plat::Exception once the run has ended.
    void Button2Click();
    // The picture choice (the click of "選択").
    void Button3Click();
    // The table-name field's key filter.
    void Edit2KeyPress(QChar& key);

    const GeneratorSettings& settings() const { return settings_; }
    void SetSettings(GeneratorSettings settings) { settings_ = std::move(settings); }

    // The generator's private in-memory database: empty at every start, its tables kept for
    // the program run.
    plat::sqlite::Connection FDConnection1;
    plat::OpenDialog dlgPdf;
    // The file the run reads or writes at the moment, and the table name handed to the page
    // generation; both kept from one run to the next.
    QString g_TemplatePath;
    QString g_TableName;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Reads the template, replaces the tags and writes the result to each target in turn.
    void FillTemplate(const QString& from, const QStringList& targets,
                      const QList<QPair<QString, QString>>& tags);

    GeneratorControls c_;
    GeneratorSettings settings_;
};
