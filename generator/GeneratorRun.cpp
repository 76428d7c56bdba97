#include "generator/GeneratorRun.h"

#include "core/Log.h"
#include "filings/ReportWindow.h"
#include "generator/GeneratedSqlRun.h"
#include "generator/PageGeneration.h"
#include "generator/PictureFile.h"
#include "generator/TableChecks.h"
#include "generator/TemplateText.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <optional>

namespace {

void ShowMessage(QWidget* parent, const QString& text) {
    plat::ShowMessageDialog(parent, QApplication::applicationName(), text, plat::DialogButtons::Ok);
}

// Runs a click handler; what it lets escape is shown like any failure of an event handler.
template <typename F> void ShowingFailures(F&& handler) {
    try {
        handler();
    } catch (const plat::Exception& e) {
        plat::ShowExceptionMessage(e.message());
    }
}

} // namespace

GeneratorRun::GeneratorRun(const GeneratorControls& controls, GeneratorSettings settings)
    : c_(controls), settings_(std::move(settings)) {
    FDConnection1.SetDefensive(true);
    if (c_.Button2)
        connect(c_.Button2, &QPushButton::clicked, this,
                [this] { ShowingFailures([this] { Button2Click(); }); });
    if (c_.Button3)
        connect(c_.Button3, &QPushButton::clicked, this,
                [this] { ShowingFailures([this] { Button3Click(); }); });
    if (c_.Edit2) {
        c_.Edit2->installEventFilter(this);
        // Composed text would bypass the key filter; the field takes letters a to z only.
        c_.Edit2->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

GeneratorRun::~GeneratorRun() = default;

void GeneratorRun::Edit2KeyPress(QChar& key) {
    TableNameKeyPress(key);
}

bool GeneratorRun::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.Edit2 && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1) {
            QChar key = typed.front();
            Edit2KeyPress(key);
            if (key.isNull())
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GeneratorRun::Button3Click() {
    dlgPdf.noChangeDir = true;
    dlgPdf.filters = PictureDialogFilters();
    if (!dlgPdf.Execute(c_.owner))
        return;
    g_ImagePath = dlgPdf.FileName;
    if (c_.Label5)
        c_.Label5->setText(g_ImagePath.mid(g_ImagePath.lastIndexOf(QLatin1Char('/')) + 1));
}

void GeneratorRun::RefuseNonPicture() {
    // Only a picture goes to the service: a text or settings file chosen by mistake stays here.
    const QString refused =
        QStringLiteral("画像ファイルではないため送信しません(PNG・JPEG・WebP・GIFのみ): ") + g_ImagePath;
    c_.Memo10->appendPlainText(refused);
    ShowMessage(c_.owner, refused);
}

void GeneratorRun::FillTemplate(const QString& from, const QStringList& targets, const TagList& tags) {
    g_TemplatePath = from;
    TemplateText text = ReadTemplateFile(from);
    text.text = ReplaceTags(text.text, tags);
    for (const QString& target : targets) {
        g_TemplatePath = target;
        WriteTemplateFile(target, text);
    }
}

void GeneratorRun::Button2Click() {
    std::optional<plat::BusyCursor> busy;
    struct EndOfRun {
        std::function<void()> run;
        ~EndOfRun() { run(); }
    } end{[&] {
        busy.reset();
        c_.ProgressBar1->setValue(0);
        c_.Button2->setEnabled(true);
    }};

    const auto progress = [&](int value) { c_.ProgressBar1->setValue(value); };
    const auto memoLine = [&](const QString& line) { c_.Memo10->appendPlainText(line); };

    c_.ProgressBar1->setRange(0, 100);
    progress(0);
    plat::ProcessMessages();

    const QString title = c_.ComboBox1->currentText();
    if (title.isEmpty()) {
        ShowMessage(c_.owner, QStringLiteral("タイトルを入力してください。"));
        c_.ComboBox1->setFocus();
        return;
    }
    if (c_.Edit2->text().isEmpty()) {
        ShowMessage(c_.owner, QStringLiteral("テーブル名を入力してください(半角英文字のみ)。例：project"));
        c_.Edit2->setFocus();
        return;
    }
    // The checked name is the one used for the table, the files and the links.
    const QString name = plat::TrimControl(c_.Edit2->text());
    const QString table = QStringLiteral("wdb_") + name;
    if (!IsValidTableName(name)) {
        ShowMessage(
            c_.owner,
            QStringLiteral("テーブル名が正しくありません。\n\n使用できる文字は、半角英小文字のみです。\n"
                           "例: client, item, project, sales_data"));
        return;
    }
    if (SQLiteTableExists(FDConnection1, table)) {
        ShowMessage(c_.owner,
                    QStringLiteral("指定されたテーブル名は既に使用されています。\n\n既存テーブル: ") + table +
                        QStringLiteral("\n\n別のテーブル名を指定してください。"));
        return;
    }
    if (g_ImagePath.isEmpty()) {
        ShowMessage(c_.owner, QStringLiteral("画像を選択してください。"));
        return;
    }
    plat::ProcessMessages();
    if (!plat::FileExists(g_ImagePath)) {
        ShowMessage(c_.owner, QStringLiteral("画像ファイルが存在しません: ") + g_ImagePath);
        return;
    }
    if (!IsPictureFile(g_ImagePath)) {
        RefuseNonPicture();
        return;
    }

    if (plat::ShowMessageDialog(c_.owner, QStringLiteral("確認"),
                                QStringLiteral("アプリ生成を実行します。\nよろしいですか？"),
                                plat::DialogButtons::YesNo) != plat::DialogResult::Yes)
        return;

    plat::ProcessMessages();
    c_.Button2->setEnabled(false);
    busy.emplace();
    c_.Memo10->clear();
    progress(10);
    plat::ProcessMessages();

    // The title and the model's field texts go into HTML pages: escaped.
    const QString cardPage = name + QStringLiteral(".html");
    const QString listPage = name + QStringLiteral("list.html");
    const TagList pageTags = {{QStringLiteral("<#DBName1>"), HtmlEscape(title)},
                              {QStringLiteral("<#TableName1>"), table},
                              {QStringLiteral("<#CardPage1>"), cardPage},
                              {QStringLiteral("<#ListPage1>"), listPage}};
    const GeneratorFolders& folders = settings_.folders;
    const QString cardTemplate = folders.tmp + QStringLiteral("card.html");
    const QString listTemplate = folders.tmp + QStringLiteral("list.html");
    const QString cardCopy = folders.tmp + QStringLiteral("card_tmp.html");
    const QString listCopy = folders.tmp + QStringLiteral("list_tmp.html");

    // The template each kind hands to the page generation: the copy filled in this run, or the
    // template path itself (an empty template) when there is no template.
    QString cardRequestTemplate = cardTemplate;
    g_TemplatePath = cardTemplate;
    if (plat::FileExists(cardTemplate)) {
        FillTemplate(cardTemplate, {cardCopy}, pageTags);
        cardRequestTemplate = cardCopy;
    }
    QString listRequestTemplate = listTemplate;
    if (c_.RadioButton2->isChecked() && plat::FileExists(listTemplate)) {
        FillTemplate(listTemplate, {listCopy}, pageTags);
        listRequestTemplate = listCopy;
    }
    g_TemplatePath = folders.tmp + QStringLiteral("index.html");

    progress(20);
    memoLine(QStringLiteral("ChatGPT準備"));
    plat::ProcessMessages();
    if (!ChatGPT) {
        ReportSetup setup;
        setup.chat = settings_.chat;
        setup.chatApiKey = settings_.apiKey;
        ownChatGPT_ = std::make_unique<TChatGPT>(nullptr, std::move(setup));
        ChatGPT = ownChatGPT_.get();
    }
    ChatGPT->FChatApiKey = settings_.apiKey;
    ChatGPT->FModelName = settings_.model;
    ChatGPT->FOutputFolder = folders.wwwFmt;
    ChatGPT->SetLogMemo(c_.Memo10);

    progress(30);
    memoLine(QStringLiteral("アプリ生成を開始"));
    plat::ProcessMessages();

    QString kind;
    if (c_.RadioButton1->isChecked()) {
        kind = QStringLiteral("card");
        g_TemplatePath = cardRequestTemplate;
        g_TableName = name;
        memoLine(cardPage + QStringLiteral(" 生成中"));
    }
    if (c_.RadioButton2->isChecked()) {
        kind = QStringLiteral("list");
        g_TemplatePath = listRequestTemplate;
        g_TableName = name;
        memoLine(listPage + QStringLiteral(" 生成中"));
    }
    ChatGPT->FPageKind = kind;

    PageGeneration generation(*ChatGPT, settings_.chat, folders.program);
    if (!generation.GeneratePageFromImage(g_ImagePath, settings_.promptText, g_TemplatePath, g_TableName)) {
        progress(0);
        memoLine(QStringLiteral("生成失敗"));
        plat::ProcessMessages();
        ShowMessage(c_.owner, QStringLiteral("生成失敗"));
        return;
    }

    const GeneratedSqlResult sqlRun =
        RunGeneratedSql(FDConnection1, table, ChatGPT->FGeneratedSql, settings_.sqlBudget);
    if (sqlRun.terminated) {
        // The program is closing: no error box holds it up.
        const QString ended = QStringLiteral("SQL中断: プログラムの終了要求");
        memoLine(ended);
        WriteLog(QStringLiteral("Button2Click ") + ended);
        return;
    }
    if (!sqlRun.refusal.isEmpty()) {
        const QString refused = QStringLiteral("SQL拒否: ") + sqlRun.refusal;
        memoLine(refused);
        WriteLog(QStringLiteral("Button2Click ") + refused);
        throw plat::Exception(refused);
    }

    g_TemplatePath = listTemplate;
    if (plat::FileExists(listTemplate)) {
        TagList listTags = pageTags;
        listTags += TagList{{QStringLiteral("<#field1_caption>"), HtmlEscape(ChatGPT->FField1Caption)},
                            {QStringLiteral("<#field1_name>"), HtmlEscape(ChatGPT->FField1Name)},
                            {QStringLiteral("<#field2_caption>"), HtmlEscape(ChatGPT->FField2Caption)},
                            {QStringLiteral("<#field2_name>"), HtmlEscape(ChatGPT->FField2Name)}};
        FillTemplate(listTemplate, {listCopy, folders.wwwFmt + listPage}, listTags);
    }

    progress(60);
    memoLine(cardPage + QStringLiteral(" 生成完了"));
    plat::ProcessMessages();

    g_TemplatePath = folders.wwwFmt + QStringLiteral("menu.html");
    if (plat::FileExists(g_TemplatePath)) {
        TemplateText menu = ReadTemplateFile(g_TemplatePath);
        menu.text = AddMenuEntries(menu.text, MenuEntryText(kind, name, HtmlEscape(title)));
        WriteTemplateFile(g_TemplatePath, menu);
    }

    progress(100);
    plat::ProcessMessages();
    ShowMessage(c_.owner, QStringLiteral("生成完了"));
}
