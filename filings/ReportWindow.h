#pragma once
// The filings report window: created hidden at start; its members also carry the page
// generator's parameters and results.
#include <QMainWindow>
#include <QStringList>
#include <memory>

namespace Ui {
class ReportWindow;
}
class QPushButton;
class QPlainTextEdit;
class QStatusBar;
class QLabel;
class QLineEdit;

class TChatGPT : public QMainWindow {
  public:
    explicit TChatGPT(QWidget* owner = nullptr);
    ~TChatGPT() override;

    void FormCreate();
    void FormDestroy();
    void SetLogMemo(QPlainTextEdit* memo) { FLogMemo = memo; }

    QPushButton* btnRun = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* memoLog = nullptr;
    QStatusBar* sb = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* Edit1 = nullptr;

    std::unique_ptr<QStringList> FSpareList;
    QPlainTextEdit* FLogMemo = nullptr; // not owned
    QString FChatApiKey;
    QString FOutputFolder;
    QString FModelName;
    QString FGeneratedSql;
    QString FPageKind;
    QString FField1Caption;
    QString FField1Name;
    QString FField2Caption;
    QString FField2Name;

  private:
    std::unique_ptr<Ui::ReportWindow> ui_;
};
