#pragma once
// The page generator's run: from a title, a table name, a page kind and a chosen picture it has
// the chat-completion service write a page and its SQL, runs the SQL on the generator's in-memory
// SQLite database and writes the card or list page and the menu entries. It drives the
// generator controls of the main window that it is handed, and it hands the page generation's
// parameters to the filings window object (ChatGPT) and takes its results back, both in the
// window's GeneratorExchange.
#include "chat/ChatSettings.h"
#include "generator/GeneratedSqlRun.h"
#include "generator/TemplateText.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/ui/OpenDialog.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QComboBox;
class TChatGPT;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;
struct GeneratorRunPlan;

// The main window's widgets that the run uses.
struct GeneratorControls {
    QWidget* owner = nullptr;             // the main window: parent of the dialogs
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

// The folders of a run: the program folder (its "output/" keeps the replies), the template
// folder and the folder of the pages and the menu; each ends with "/".
struct GeneratorFolders {
    QString program;
    QString tmp;    // program + "tmp/"
    QString wwwFmt; // program + "www/fmt/"
};

// What the run is handed: the key (decrypted), the model, the section ChatGPT, the text
// of prompt1.txt, the program folders and the budget of the model's SQL.
struct GeneratorSettings {
    QString apiKey;
    QString model;
    ChatSettings chat;
    QString promptText;
    GeneratorFolders folders;
    GeneratedSqlBudget sqlBudget;
};

class GeneratorRun : public QObject {
  public:
    // The window keeps the object (it has no Qt parent).
    // Connects the two buttons' clicks and filters the keys typed into the table-name field.
    GeneratorRun(const GeneratorControls& controls, GeneratorSettings settings);
    ~GeneratorRun() override;

    // The run (the click of "アプリ生成"). A chosen file whose bytes are not a PNG, JPEG, WebP or
    // GIF picture is refused before anything is sent. A failure after the checks (an SQL error or refusal, a
    // file that cannot be read or written) throws plat::Exception once the run has ended. A
    // termination request that ends the model's SQL ends the run with a log line.
    void Button2Click();
    // The picture choice (the click of "選択"): the dialog offers the picture types, then every file.
    void Button3Click();
    // The table-name field's key filter.
    void Edit2KeyPress(QChar& key);

    const GeneratorSettings& settings() const { return settings_; }
    // The filings window object that carries the page generation's parameters and results; not
    // owned, null: none. When none is handed, the first run makes one of its own and keeps it.
    void SetReportWindow(TChatGPT* window);
    TChatGPT* ReportWindow() const { return ChatGPT; }

    // The chosen picture: empty until the first choice, kept when a choice is cancelled.
    QString g_ImagePath;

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
    // The run's steps, in their order. A step that ends the run returns false (or no plan) after
    // its message; a failure throws plat::Exception.
    // The input checks, each failure with its message (and the focus on its field); the plan of
    // the run when all pass.
    std::optional<GeneratorRunPlan> CheckedInputs();
    bool TableNamePasses(const QString& name);
    bool PicturePasses();
    // The confirmation: true for Yes.
    bool Confirmed();
    // The card template (and the list template for kind "list") filled into this run's copies.
    void FillRequestTemplates(GeneratorRunPlan& plan);
    // The filings window object made when none is handed, and the parameters handed to it.
    void PrepareReportWindow();
    // The page kind and the page generation; false after "生成失敗".
    bool RequestPage(GeneratorRunPlan& plan);
    void ChooseKind(GeneratorRunPlan& plan);
    // The model's SQL on the database; false when a termination request ended it, and a refused
    // run throws its line.
    bool RunSql(const GeneratorRunPlan& plan);
    // The list template filled with the model's fields into the copy and the list page.
    void WriteListPage(const GeneratorRunPlan& plan);
    // The new pages' entries in the menu page.
    void WriteMenu(const GeneratorRunPlan& plan);

    void Progress(int value);
    void MemoLine(const QString& line);
    // An input check's message box, then the focus on the field (none: null).
    void RefuseInput(const QString& message, QWidget* focus = nullptr);
    // A chosen file that is not a picture: its memo line and message, before any request.
    void RefuseNonPicture();
    // Reads the template, replaces the tags and writes the result to each target in turn.
    void FillTemplate(const QString& from, const QStringList& targets, const TagList& tags);

    GeneratorControls c_;
    GeneratorSettings settings_;
    TChatGPT* ChatGPT = nullptr; // the filings window object, not owned
    std::unique_ptr<TChatGPT> ownChatGPT_;
};
