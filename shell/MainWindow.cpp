#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "chat/ChatSettings.h"
#include "core/Log.h"
#include "core/MemoLines.h"
#include "core/WindowMessageIds.h"
#include "filings/FilingsSettings.h"
#include "filings/ReportWindow.h"
#include "generator/GeneratorRun.h"
#include "platform/text/Exception.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/PacedPainting.h"
#include "platform/ui/PacedStatusBar.h"
#include "platform/ui/QueuedMemo.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// The top bar's height: the address row alone, and with the page generator's rows below it.
constexpr int kPanelHeight = 33;
constexpr int kPanelHeightWithGenerator = 124;

} // namespace

TForm1::TForm1(ClosingBrowser& closingBrowser, QWidget* owner)
    : QMainWindow(owner), closingBrowser_(closingBrowser), ui_(std::make_unique<Ui::MainWindow>()) {
    ui_->setupUi(this);
    buildShortcuts();
    bindComponents();
    // The window paints what changed at the end of each frame: a page's requests fill the
    // grid hundreds of rows a second, and the browser's messages are handled before the paint.
    new plat::PacedPainting(this);
    // The log shows its newest line in the status bar, painted at most once a frame.
    SetLogSink([pacer = QPointer(new plat::PacedStatusBar(StatusBar1))](const QString& line) {
        if (pacer)
            pacer->Show(line);
    });
    Timer2 = new plat::Timer(this, 180000, false);
    Timer2->onTimer = [this] { Timer2Timer(); };
    plat::MessageTarget::Set(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    construct();
    buildGenerator();
}

TForm1::~TForm1() {
    // Nothing is left running when the window goes without its close handler.
    if (owners_)
        owners_->StopReader();
    plat::MessageTarget::Clear(this);
    SetLogSink({});
    owners_.reset();
}

void TForm1::bindComponents() {
    StatusBar1 = ui_->StatusBar1;
    Panel1 = ui_->Panel1;
    Edit1 = ui_->Edit1;
    Button1 = ui_->Button1;
    BtnRecv1 = ui_->BtnRecv1;
    BtnRecv2 = ui_->BtnRecv2;
    Label1 = ui_->Label1;
    Memo1 = ui_->Memo1;
    Memo1->setMaximumBlockCount(kMemoMaxLines);
    Memo1Lines = new plat::QueuedMemo(Memo1);
    Memo2 = ui_->Memo2;
    StringDBGrid1 = ui_->StringDBGrid1;
    Memo10 = ui_->Memo10;
    ProgressBar1 = ui_->ProgressBar1;
    Splitter1 = ui_->Splitter1;
    EditHost = ui_->EditHost;
    EditPort = ui_->EditPort;
    EditUser = ui_->EditUser;
    EditPass = ui_->EditPass;
    Edit2 = ui_->Edit2;
    ComboBox1 = ui_->ComboBox1;
    ComboBox1->setCurrentIndex(-1);
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;
    RadioButton1 = ui_->RadioButton1;
    RadioButton2 = ui_->RadioButton2;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    Label4 = ui_->Label4;
    Label5 = ui_->Label5;
    Label6 = ui_->Label6;
    Panel2 = ui_->Panel2;
    StringGrid1 = ui_->StringGrid1;

    // The grid lies in front of Memo2 in the same rectangle.
    StringDBGrid1->raise();
    Splitter1->setSizes({636 - 33 - 122 - 17, 122});
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);

    Panel1->installEventFilter(this);
    // One line per request, as a string grid shows it.
    StringDBGrid1->setWordWrap(false);
    StringDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringDBGrid1->setTextElideMode(Qt::ElideRight);
    QObject::connect(BtnRecv2, &QPushButton::clicked, this, [this] { BtnRecv2Click(); });
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    QObject::connect(BtnRecv1, &QPushButton::clicked, this, [this] {
        // A failure of the review is shown as every escaped exception is.
        try {
            BtnRecv1Click();
        } catch (const plat::Exception& e) {
            plat::ShowExceptionMessage(e.message());
        }
    });
    // Enter in the address field, or in one of the hidden mail fields, navigates to
    // the address field's text.
    for (QLineEdit* edit : {Edit1, EditHost, EditPort, EditUser, EditPass})
        QObject::connect(edit, &QLineEdit::returnPressed, this, [this] { Button1Click(); });
    layoutPanel1();
}

void TForm1::buildGenerator() {
    GeneratorControls controls;
    controls.owner = this;
    controls.ComboBox1 = ComboBox1;
    controls.Edit2 = Edit2;
    controls.Button2 = Button2;
    controls.Button3 = Button3;
    controls.RadioButton1 = RadioButton1;
    controls.RadioButton2 = RadioButton2;
    controls.Label5 = Label5;
    controls.Memo10 = Memo10;
    controls.ProgressBar1 = ProgressBar1;
    // After a construction that stopped early the missing settings stay empty or default.
    ChatSettings chat;
    GeneratedSqlBudget sqlBudget;
    if (FIni) {
        chat = ReadChatSettings(*FIni);
        sqlBudget.timeLimitMs = ReadGeneratorSqlTimeLimit(*FIni);
    }
    owners_->BuildGenerator(controls, chat, PromptText, sqlBudget);
    owners_->SetReportWindow(FReportWindow);
    if (FIni && FIni->ReadBool(QStringLiteral("Generator"), QStringLiteral("ShowControls"), false))
        ShowGeneratorControls(true);
}

void TForm1::buildShortcuts() {
    FReportWindowAction = new QAction(this);
    FReportWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QObject::connect(FReportWindowAction, &QAction::triggered, this, [this] { ShowReportWindow(); });
    addAction(FReportWindowAction);
    FGeneratorAction = new QAction(this);
    FGeneratorAction->setCheckable(true);
    FGeneratorAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    QObject::connect(FGeneratorAction, &QAction::toggled, this,
                     [this](bool checked) { applyGeneratorControls(checked); });
    addAction(FGeneratorAction);
}

void TForm1::ShowReportWindow() {
    if (FReportWindow)
        FReportWindow->BringToFront();
}

void TForm1::ShowGeneratorControls(bool shown) {
    // The action's toggle applies it; nothing happens when it is so already.
    FGeneratorAction->setChecked(shown);
}

bool TForm1::GeneratorControlsShown() const {
    return FGeneratorAction->isChecked();
}

void TForm1::applyGeneratorControls(bool shown) {
    // The title and table-name fields stay where the layout has them, below the bar's visible
    // area when it is low; the picture's name would peek out under the address field once a
    // picture is chosen, so it goes with the controls then.
    for (QWidget* control : std::initializer_list<QWidget*>{Label2, Label3, Label6, RadioButton1,
                                                            RadioButton2, Button2, Button3})
        control->setVisible(shown);
    Label5->setVisible(shown || Label5->text().isEmpty());
    const int height = shown ? kPanelHeightWithGenerator : kPanelHeight;
    Panel1->setMinimumHeight(height);
    Panel1->setMaximumHeight(height);
    layoutPanel1();
    if (shown)
        ComboBox1->setFocus();
}

void TForm1::SetReportWindow(TChatGPT* window) {
    FReportWindow = window;
    owners_->SetReportWindow(window);
}

std::unique_ptr<TChatGPT> TForm1::BuildReportWindow() {
    // The filings window gets its own settings and the chat-completion service's.
    ReportSetup setup;
    if (FIni) {
        setup.filings = ReadFilingsSettings(*FIni, settings_.entropy);
        setup.chat = ReadChatSettings(*FIni);
    }
    setup.chatApiKey = settings_.apiKey;
    auto report = std::make_unique<TChatGPT>(nullptr, std::move(setup));
    SetReportWindow(report.get());
    return report;
}

bool TForm1::RunFailed() const {
    return owners_->RunEndsFailed();
}

void TForm1::layoutPanel1() {
    // Edit1 stretches to near the right edge; BtnRecv1 is anchored to the right.
    const int w = Panel1->width();
    BtnRecv1->move(w - BtnRecv1->width() - 4, 5);
    Edit1->setGeometry(4, 7, std::max(40, w - BtnRecv1->width() - 16), 20);
    Label1->setGeometry(4, 40, std::max(40, w - 8), 16);
    // The picture's name stands beside "選択" while the generator's controls show, else where
    // the layout puts it.
    if (GeneratorControlsShown())
        Label5->setGeometry(Button3->x() + Button3->width() + 12, Button3->y() + 4,
                            std::max(40, w - Button3->x() - Button3->width() - 16), 16);
    else
        Label5->setGeometry(4, 28, 282, 16);
}

void TForm1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutPanel1();
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    // The panel is resized by the window's layout after the window itself.
    if (watched == Panel1 && e->type() == QEvent::Resize)
        layoutPanel1();
    return QMainWindow::eventFilter(watched, e);
}

bool TForm1::event(QEvent* e) {
    if (e->type() == plat::WindowMessageEvent::eventType()) {
        WndProc(*static_cast<plat::WindowMessageEvent*>(e));
        return true;
    }
    return QMainWindow::event(e);
}

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (e->spontaneous())
        return;
    FormShow();
    // [Filings] ShowWindow: the filings window comes on screen with the main window's first
    // showing, once that is on screen, so it stands in front.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (FReportWindow && FReportWindow->FFilings.showWindow)
            QTimer::singleShot(0, this, [this] {
                if (!closed_)
                    ShowReportWindow();
            });
    }
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (owners_->AbandonWaits()) {
        // A handler waited for a reply further up the stack: its waits are ended; close once
        // they have returned, so no handler runs on released state.
        e->ignore();
        plat::MessageTarget::Post(WM_CLOSE);
        return;
    }
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    e->accept();
}
