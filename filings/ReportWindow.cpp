/*
 * Builds the fixed-size report window, takes over the settings it is handed and looks after its
 * search field, log and key masking. The constructor copies the widget pointers out of ui_, so
 * they are usable only while ui_ lives. Report log lines pass through WithoutSecrets before they
 * reach the memo, the status bar or the stream; the generator's lines go to a memo set from
 * outside. Both log writers handle waiting events first, so other handlers can run inside a log
 * call.
 */
#include "filings/ReportWindow.h"

#include "chat/KeyMasking.h"
#include "core/Log.h"
#include "platform/events/WindowMessages.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"
#include "ui_ReportWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

const QString kReportPlaceholder = QStringLiteral("提出者／発行者／ファンド／証券コード");

namespace {

// The window's picture: a filing sheet with a magnifier, 150 x 150 with transparency.
QPixmap ReportPicture() {
    QPixmap picture(150, 150);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x4a, 0x5a, 0x6a), 3));
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawRoundedRect(QRectF(22, 10, 86, 116), 6, 6);
    p.setPen(QPen(QColor(0x70, 0x80, 0x90), 4, Qt::SolidLine, Qt::RoundCap));
    // Five text lines at y = 34, 49, 64, 79 and 94; the one at 94 ends at x = 70 instead of 92,
    // like the last line of a paragraph.
    for (int y = 34; y <= 94; y += 15)
        p.drawLine(QPointF(38, y), QPointF(y < 90 ? 92 : 70, y));
    p.setPen(QPen(QColor(0x2f, 0x4f, 0x4f), 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(98, 96), 24, 24);
    p.drawLine(QPointF(115, 113), QPointF(138, 136));
    return picture;
}

} // namespace

TChatGPT::TChatGPT(QWidget* owner, ReportSetup setup)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::ReportWindow>()) {
    ui_->setupUi(this);
    btnRun = ui_->btnRun;
    Button2 = ui_->Button2;
    memoLog = ui_->memoLog;
    sb = ui_->sb;
    Image1 = ui_->Image1;
    Edit1 = ui_->Edit1;
    setFixedSize(479, 210);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    setFont(font);
    Image1->setPixmap(ReportPicture());
    setWindowIcon(QApplication::windowIcon());
    // Closing this window, even as the last visible one, must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    Edit1->installEventFilter(this);
    QObject::connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(); });
    QObject::connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    FLogMemo = nullptr;
    g_ReportLogStream = setup.reportLog;
    // The prompt and the key are copied before setup.filings is moved into FFilings; after the
    // move these strings could be empty.
    g_ReportPrompt = setup.filings.reportPrompt;
    g_EdinetKey = setup.filings.subscriptionKey;
    FFilings = std::move(setup.filings);
    FChat = std::move(setup.chat);
    FReportApiKey = std::move(setup.chatApiKey);
    FZipLimits = setup.zipLimits;
    FormCreate();
}

TChatGPT::~TChatGPT() {
    FormDestroy();
}

void TChatGPT::FormCreate() {
    FSpareList = std::make_unique<QStringList>();
}

void TChatGPT::FormDestroy() {
    FSpareList.reset();
}

void TChatGPT::Button2Click() {
    close();
}

// The close leaves the default action: the window is hidden, never destroyed.
void TChatGPT::FormClose() {}

void TChatGPT::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TChatGPT::Edit1Enter() {
    if (Edit1->text() == kReportPlaceholder)
        Edit1->setText(QString());
}

// The placeholder is real text of the field: once focus leaves an empty field, text() returns the
// placeholder, so code that reads the search text must compare it with kReportPlaceholder.
void TChatGPT::Edit1Exit() {
    if (Edit1->text().isEmpty())
        Edit1->setText(kReportPlaceholder);
}

bool TChatGPT::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::FocusIn)
        Edit1Enter();
    else if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Edit1Exit();
    // The event still goes on to the field; returning true would keep it from handling its own
    // focus.
    return QWidget::eventFilter(watched, event);
}

void TChatGPT::BringToFront() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TChatGPT::showEvent(QShowEvent* event) {
    // Runs on each show event, so a window the user moved is centred again. With an available area
    // of 1920 x 1040 at the origin the centre is (959, 519), and the 479 x 210 window moves to
    // (720, 414). Without a primary screen the position stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

QString TChatGPT::WithoutSecrets(QString text) const {
    // Each key as stored, then as it goes in a URL's query.
    for (const QString& secret : {g_EdinetKey, FReportApiKey, generator_.FChatApiKey}) {
        if (secret.isEmpty())
            continue;
        text = WithoutSecret(std::move(text), secret);
        const QString encoded = PercentEncoded(secret);
        // A key that encoding leaves unchanged was already masked by the first pass.
        if (encoded != secret)
            text = WithoutSecret(std::move(text), encoded);
    }
    return text;
}

// Masks once and hands the same line to each target, so a new target must take line, not text.
void TChatGPT::WriteReportLog(const QString& text) {
    QCoreApplication::processEvents();
    const QString line = WithoutSecrets(text);
    memoLog->appendPlainText(line);
    // The newest line stays in view, wherever the memo's cursor stands.
    memoLog->verticalScrollBar()->setValue(memoLog->verticalScrollBar()->maximum());
    sb->showMessage(line);
    if (g_ReportLogStream && g_ReportLogStream->IsOpen())
        g_ReportLogStream->Append(FormatLogLine(line));
}

QString TChatGPT::AdoptPageRequestKey() {
    FReportApiKey = generator_.FChatApiKey;
    return generator_.FChatApiKey;
}

// FLogMemo stays null until SetLogMemo is called; until then a line shows in the status bar alone.
void TChatGPT::WriteGeneratorLog(const QString& text) {
    try {
        plat::ProcessMessages();
        const QString line = plat::FormatDateTime(QStringLiteral("hh:nn:ss"), QDateTime::currentDateTime()) +
                             QStringLiteral("  ") + text;
        if (FLogMemo)
            FLogMemo->appendPlainText(line);
        if (sb)
            sb->showMessage(text);
    } catch (...) {
        // A log line that cannot be shown never stops a run.
    }
}

void TChatGPT::ShowGeneratorAnswer(const QString& answer) {
    if (memoLog)
        memoLog->setPlainText(answer);
}
