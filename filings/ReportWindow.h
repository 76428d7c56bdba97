#pragma once
// The filings report window: created hidden at start, brought on screen by the main window (its
// shortcut, or the setting that shows it at start). Its run
// button finds a filer's newest filing on the filings service's lists of today and the three
// days before, downloads and merges its text and has it summarised by the chat-completion
// service. It also carries the page generator's parameters and results (GeneratorExchange).
#include "chat/ChatSettings.h"
#include "filings/FilingsSettings.h"
#include "filings/GeneratorExchange.h"
#include "platform/process/Termination.h"
#include "platform/zip/ZipReader.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class ReportWindow;
}
namespace plat {
class SharedFile;
}
class QPushButton;
class QPlainTextEdit;
class QStatusBar;
class QLabel;
class QLineEdit;

// What the window is handed by whoever builds it.
struct ReportSetup {
    FilingsSettings filings;
    ChatSettings chat;
    QString chatApiKey;                    // the report request's bearer key ([ChatGPT] apiKey)
    plat::SharedFile* reportLog = nullptr; // the report log stream; not owned, may be null
    plat::zip::Limits zipLimits;           // archive, entry and total inflated size caps
};

class TChatGPT : public QWidget {
  public:
    explicit TChatGPT(QWidget* owner = nullptr, ReportSetup setup = {});
    ~TChatGPT() override;

    // One report log line: memoLog, the status bar and, when one is open, the report log stream.
    // Secrets the window holds are masked first.
    void WriteReportLog(const QString& text);
    // The memo of the generator's log lines (not owned; null: none).
    void SetLogMemo(QPlainTextEdit* memo) { FLogMemo = memo; }
    // Shows the window (restored when minimised) in front of the others, with the input focus.
    void BringToFront();

    // The report run (the click handler of btnRun) and its steps.
    void btnRunClick();
    // "docID|entry JSON" of the first entry of that date's list whose filer name holds the
    // search text; empty when none or on a failure (logged).
    QString FindFilerDocument(const QString& searchText, const QString& dateText);
    // Downloads, extracts (into a fresh folder of this run) and merges the filing; the merged
    // file's path, or empty on a failure (logged).
    QString DownloadAndMergeDocument(const QString& docId);

    void Button2Click();
    void FormClose();
    void Edit1Enter();
    void Edit1Exit();
    void FormCreate();
    void FormDestroy();

    QPushButton* btnRun = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* memoLog = nullptr;
    QStatusBar* sb = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* Edit1 = nullptr;

    std::unique_ptr<QStringList> FSpareList;

    // The values the report run and the filings requests read.
    plat::SharedFile* g_ReportLogStream = nullptr;
    QString g_ReportPrompt;
    QString g_EdinetKey;
    QString g_QueryDate; // the date of the current list attempt, "yyyy-mm-dd"
    FilingsSettings FFilings;
    ChatSettings FChat;
    plat::zip::Limits FZipLimits;
    // The text with the window's keys (the filings key, the report's and the chat service's
    // key, also percent-encoded) written "***".
    QString WithoutSecrets(QString text) const;

    // The page generator's side: its parameters and results, read and written by the generator.
    GeneratorExchange& generatorExchange() { return generator_; }
    const GeneratorExchange& generatorExchange() const { return generator_; }
    // The page request's key (FChatApiKey), which is the report run's bearer key from this call
    // on.
    QString AdoptPageRequestKey();
    // One line of the generator's log: waiting window messages first, then "hh:nn:ss", two blanks
    // and the text in the log memo, the text alone in the status bar. Never throws.
    void WriteGeneratorLog(const QString& text);
    // The model's answer in memoLog, in place of its text.
    void ShowGeneratorAnswer(const QString& answer);
    // Asked by every transfer of the window and the page generator: true ends it.
    const plat::http::CancelCheck& CancelCheck() const { return FCancelled; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class ReportWindowProbe;

    // The report run's steps after the click's guard; a failure throws plat::Exception.
    void RunReport();
    // The lists' hit, downloaded and merged: the merged file's path, or empty when the run ends
    // (no hit, a failed download, the program closing), each after its line.
    QString FetchFiling(const QString& searchText);
    // The summary request: the reply's text for a status of 200; nothing, after its lines, for
    // another status. A failed transfer throws plat::Exception.
    std::optional<QString> RequestSummary(const QString& text);
    // The reply and the summary written to output/ under this run's date.
    void SaveReportFiles(const QString& replyText, const QString& summary);
    // The first hit of the lists of today and the three days before, newest first, with the
    // fall-back line before each later date; empty when none (or the program is closing).
    QString FindInRecentLists(const QString& searchText);
    // The merged file's text for the summary request; empty, after its line, when the file is
    // larger than MaxSummaryBytes, cannot be read as UTF-8 or holds no text.
    QString SummaryText(const QString& mergedPath);
    // True once FCancelled says the window's transfers end (the program is closing).
    bool Closing() const { return FCancelled && FCancelled(); }

    QPlainTextEdit* FLogMemo = nullptr; // not owned
    GeneratorExchange generator_;
    QString FReportApiKey; // the report request's bearer key
    // True ends the window's and the page generator's transfers (by default once the program is
    // asked to end).
    plat::http::CancelCheck FCancelled = plat::TerminationRequested;
    std::unique_ptr<Ui::ReportWindow> ui_;
    bool running_ = false;
};

// The placeholder text of the search field.
extern const QString kReportPlaceholder;
