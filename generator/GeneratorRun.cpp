/*
 * Turns a picture, a title and a table name into a generated page, its database table, a list page
 * and a menu entry. Button2Click drives the run: the inputs are checked into a GeneratorRunPlan,
 * the templates are filled, the page is requested, its SQL is run, and then the list page and the
 * menu are written. The steps share the plan, g_TemplatePath and the report window's
 * GeneratorExchange, through which the SQL and field texts reach the later steps, so their order
 * matters. A step ends the run by returning false or by throwing, which ShowingFailures turns into
 * a message.
 */
#include "generator/GeneratorRun.h"

#include "core/Log.h"
#include "filings/ReportWindow.h"
#include "generator/GeneratedSqlRun.h"
#include "generator/PageGeneration.h"
#include "generator/PictureFile.h"
#include "generator/TableChecks.h"
#include "generator/TemplateText.h"
#include "platform/events/WindowMessages.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/MessageDialog.h"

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

// The buttons and the name field are wired only when they are given. Both click handlers go
// through ShowingFailures, so a plat::Exception from a step ends in a message instead of escaping
// into the event loop.
GeneratorRun::GeneratorRun(const GeneratorControls& controls, GeneratorSettings settings)
    : c_(controls), settings_(std::move(settings)) {
    // Set before a click can use the connection. SQLite's defensive mode blocks SQL that could
    // deliberately corrupt the database file, which matters because the SQL comes from a model.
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

// Defined here, where TChatGPT is a complete type, as deleting the window held by ownChatGPT_
// needs.
GeneratorRun::~GeneratorRun() = default;

void GeneratorRun::Edit2KeyPress(QChar& key) {
    TableNameKeyPress(key);
}

// The key filter rejects a character by setting it to null, and the key press is then swallowed.
// Keys without text, such as the arrows, pass unfiltered. Text pasted from the context menu is no
// key press, so TableNamePasses checks the whole name again at the run.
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
    // A cancelled dialog keeps the picture chosen before.
    if (!dlgPdf.Execute(c_.owner))
        return;
    g_ImagePath = dlgPdf.FileName;
    // Shows the name after the last slash: "/a/b/cat.png" has it at 4, so mid(5) gives "cat.png".
    // Without a slash the index is -1 and mid(0) gives the whole text.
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

// Reads the template once and writes the same filled text to each target. g_TemplatePath follows
// the file in hand and is left at the last target, so a caller that needs another path must set it
// afterwards.
void GeneratorRun::FillTemplate(const QString& from, const QStringList& targets, const TagList& tags) {
    g_TemplatePath = from;
    TemplateText text = ReadTemplateFile(from);
    text.text = ReplaceTags(text.text, tags);
    for (const QString& target : targets) {
        g_TemplatePath = target;
        WriteTemplateFile(target, text);
    }
}

// What one run works with: the inputs as checked and the names and files made from them.
struct GeneratorRunPlan {
    // Kept as typed; it is escaped where it enters pageTags and the menu entry.
    QString title;
    QString name;  // the table name as checked: the one used for the table, the files and the links
    QString table; // "wdb_" + name
    QString cardPage;
    QString listPage;
    TagList pageTags; // the tags of both templates
    QString cardTemplate;
    QString listTemplate;
    QString cardCopy;
    QString listCopy;
    // The template each kind hands to the page generation: the copy filled in this run, or the
    // template path itself (an empty template) when there is no template.
    QString cardRequestTemplate;
    QString listRequestTemplate;
    QString kind; // "card", "list" or empty
};

namespace {

// For the name "item" the table is "wdb_item" and the pages are "item.html" and "itemlist.html".
// File names are appended directly to folders.tmp, so that text must end with a separator. The
// kind stays empty until ChooseKind.
GeneratorRunPlan PlanOf(const QString& title, const QString& name, const GeneratorFolders& folders) {
    GeneratorRunPlan plan;
    plan.title = title;
    plan.name = name;
    plan.table = QStringLiteral("wdb_") + name;
    plan.cardPage = name + QStringLiteral(".html");
    plan.listPage = name + QStringLiteral("list.html");
    // The title and the model's field texts go into HTML pages: escaped.
    plan.pageTags = {{QStringLiteral("<#DBName1>"), HtmlEscape(title)},
                     {QStringLiteral("<#TableName1>"), plan.table},
                     {QStringLiteral("<#CardPage1>"), plan.cardPage},
                     {QStringLiteral("<#ListPage1>"), plan.listPage}};
    plan.cardTemplate = folders.tmp + QStringLiteral("card.html");
    plan.listTemplate = folders.tmp + QStringLiteral("list.html");
    plan.cardCopy = folders.tmp + QStringLiteral("card_tmp.html");
    plan.listCopy = folders.tmp + QStringLiteral("list_tmp.html");
    plan.cardRequestTemplate = plan.cardTemplate;
    plan.listRequestTemplate = plan.listTemplate;
    return plan;
}

} // namespace

// The window is not owned and must outlive its use here. With null, PrepareReportWindow builds a
// window of its own.
void GeneratorRun::SetReportWindow(TChatGPT* window) {
    ChatGPT = window;
}

void GeneratorRun::Progress(int value) {
    c_.ProgressBar1->setValue(value);
}

void GeneratorRun::MemoLine(const QString& line) {
    c_.Memo10->appendPlainText(line);
}

void GeneratorRun::RefuseInput(const QString& message, QWidget* focus) {
    ShowMessage(c_.owner, message);
    if (focus)
        focus->setFocus();
}

// Stops at the first input that fails, after its message, and returns nothing. A returned plan
// therefore holds a title that is not empty, a valid unused table name and a picture that was
// there when checked.
std::optional<GeneratorRunPlan> GeneratorRun::CheckedInputs() {
    const QString title = c_.ComboBox1->currentText();
    if (title.isEmpty()) {
        RefuseInput(QStringLiteral("タイトルを入力してください。"), c_.ComboBox1);
        return std::nullopt;
    }
    if (c_.Edit2->text().isEmpty()) {
        RefuseInput(QStringLiteral("テーブル名を入力してください(半角英文字のみ)。例：project"), c_.Edit2);
        return std::nullopt;
    }
    // The checked name is the one used for the table, the files and the links.
    const QString name = plat::TrimControl(c_.Edit2->text());
    if (!TableNamePasses(name) || !PicturePasses())
        return std::nullopt;
    return PlanOf(title, name, settings_.folders);
}

bool GeneratorRun::TableNamePasses(const QString& name) {
    const QString table = QStringLiteral("wdb_") + name;
    if (!IsValidTableName(name)) {
        RefuseInput(
            QStringLiteral("テーブル名が正しくありません。\n\n使用できる文字は、半角英小文字のみです。\n"
                           "例: client, item, project, sales_data"));
        return false;
    }
    // The name is refused when any earlier run left its table. That includes a run whose SQL
    // failed in the engine, since RunGeneratedSql keeps the statements done before the failing
    // one.
    if (SQLiteTableExists(FDConnection1, table)) {
        RefuseInput(QStringLiteral("指定されたテーブル名は既に使用されています。\n\n既存テーブル: ") + table +
                    QStringLiteral("\n\n別のテーブル名を指定してください。"));
        return false;
    }
    return true;
}

bool GeneratorRun::PicturePasses() {
    if (g_ImagePath.isEmpty()) {
        RefuseInput(QStringLiteral("画像を選択してください。"));
        return false;
    }
    plat::ProcessMessages();
    // The path was stored when the picture was picked; the file may have been moved or deleted
    // since.
    if (!plat::FileExists(g_ImagePath)) {
        RefuseInput(QStringLiteral("画像ファイルが存在しません: ") + g_ImagePath);
        return false;
    }
    if (!IsPictureFile(g_ImagePath)) {
        RefuseNonPicture();
        return false;
    }
    return true;
}

// Only Yes starts the run; any other result of the dialog counts as a refusal.
bool GeneratorRun::Confirmed() {
    return plat::ShowMessageDialog(c_.owner, QStringLiteral("確認"),
                                   QStringLiteral("アプリ生成を実行します。\nよろしいですか？"),
                                   plat::DialogButtons::YesNo) == plat::DialogResult::Yes;
}

// The card template is filled for both kinds, the list template only for the list kind. A missing
// template leaves the request path on the template itself, as PlanOf set it.
void GeneratorRun::FillRequestTemplates(GeneratorRunPlan& plan) {
    g_TemplatePath = plan.cardTemplate;
    if (plat::FileExists(plan.cardTemplate)) {
        FillTemplate(plan.cardTemplate, {plan.cardCopy}, plan.pageTags);
        plan.cardRequestTemplate = plan.cardCopy;
    }
    if (c_.RadioButton2->isChecked() && plat::FileExists(plan.listTemplate)) {
        FillTemplate(plan.listTemplate, {plan.listCopy}, plan.pageTags);
        plan.listRequestTemplate = plan.listCopy;
    }
    // A starting value: ChooseKind replaces it as soon as one of the radio buttons is checked.
    g_TemplatePath = settings_.folders.tmp + QStringLiteral("index.html");
}

// Must run before ChooseKind, RequestPage and RunSql, which use ChatGPT without a null check. A
// window built here is kept for later runs and gets only the chat settings and the key. The
// exchange values are set again on each run, so a window from outside gets this run's key, model
// and folder too.
void GeneratorRun::PrepareReportWindow() {
    Progress(20);
    MemoLine(QStringLiteral("ChatGPT準備"));
    plat::ProcessMessages();
    if (!ChatGPT) {
        ReportSetup setup;
        setup.chat = settings_.chat;
        setup.chatApiKey = settings_.apiKey;
        ownChatGPT_ = std::make_unique<TChatGPT>(nullptr, std::move(setup));
        ChatGPT = ownChatGPT_.get();
    }
    GeneratorExchange& values = ChatGPT->generatorExchange();
    values.FChatApiKey = settings_.apiKey;
    values.FModelName = settings_.model;
    values.FOutputFolder = settings_.folders.wwwFmt;
    ChatGPT->SetLogMemo(c_.Memo10);
}

// Needs the request paths from FillRequestTemplates. The two checks are independent: if both
// buttons were checked, the list kind would win. With neither checked the kind is empty, and
// g_TemplatePath and g_TableName keep their values.
void GeneratorRun::ChooseKind(GeneratorRunPlan& plan) {
    plan.kind.clear();
    if (c_.RadioButton1->isChecked()) {
        plan.kind = QStringLiteral("card");
        g_TemplatePath = plan.cardRequestTemplate;
        g_TableName = plan.name;
        MemoLine(plan.cardPage + QStringLiteral(" 生成中"));
    }
    if (c_.RadioButton2->isChecked()) {
        plan.kind = QStringLiteral("list");
        g_TemplatePath = plan.listRequestTemplate;
        g_TableName = plan.name;
        MemoLine(plan.listPage + QStringLiteral(" 生成中"));
    }
    ChatGPT->generatorExchange().FPageKind = plan.kind;
}

// On success the results wait in the window's exchange, where RunSql and WriteListPage read them.
// On failure the user has already been told when false is returned, so the caller just leaves.
bool GeneratorRun::RequestPage(GeneratorRunPlan& plan) {
    Progress(30);
    MemoLine(QStringLiteral("アプリ生成を開始"));
    plat::ProcessMessages();
    ChooseKind(plan);
    PageGeneration generation(*ChatGPT, settings_.chat, settings_.folders.program);
    if (generation.GeneratePageFromImage(g_ImagePath, settings_.promptText, g_TemplatePath, g_TableName))
        return true;
    Progress(0);
    MemoLine(QStringLiteral("生成失敗"));
    plat::ProcessMessages();
    ShowMessage(c_.owner, QStringLiteral("生成失敗"));
    return false;
}

// Returns true only when the SQL ran. A refusal is logged and thrown: with a limit of 5000 ms, a
// run that takes too long ends with "SQL拒否: 実行時間の上限 5000 ミリ秒を超えました". An engine error thrown by
// RunGeneratedSql passes through without a line here.
bool GeneratorRun::RunSql(const GeneratorRunPlan& plan) {
    const GeneratedSqlResult sqlRun = RunGeneratedSql(
        FDConnection1, plan.table, ChatGPT->generatorExchange().FGeneratedSql, settings_.sqlBudget);
    if (sqlRun.terminated) {
        // The program is closing: no error box holds it up.
        const QString ended = QStringLiteral("SQL中断: プログラムの終了要求");
        MemoLine(ended);
        WriteLog(QStringLiteral("Button2Click ") + ended);
        return false;
    }
    if (!sqlRun.refusal.isEmpty()) {
        const QString refused = QStringLiteral("SQL拒否: ") + sqlRun.refusal;
        MemoLine(refused);
        WriteLog(QStringLiteral("Button2Click ") + refused);
        throw plat::Exception(refused);
    }
    return true;
}

// Runs for both kinds, after RequestPage, because the captions and names of the two fields come
// from the exchange. It starts from the original template again, so the field tags are still there
// to replace, and overwrites the copy made for the request.
void GeneratorRun::WriteListPage(const GeneratorRunPlan& plan) {
    g_TemplatePath = plan.listTemplate;
    if (plat::FileExists(plan.listTemplate)) {
        const GeneratorExchange& values = ChatGPT->generatorExchange();
        TagList listTags = plan.pageTags;
        // These texts come from the model's answer, so they are escaped before they enter the
        // page.
        listTags += TagList{{QStringLiteral("<#field1_caption>"), HtmlEscape(values.FField1Caption)},
                            {QStringLiteral("<#field1_name>"), HtmlEscape(values.FField1Name)},
                            {QStringLiteral("<#field2_caption>"), HtmlEscape(values.FField2Caption)},
                            {QStringLiteral("<#field2_name>"), HtmlEscape(values.FField2Name)}};
        FillTemplate(plan.listTemplate, {plan.listCopy, settings_.folders.wwwFmt + plan.listPage}, listTags);
    }
    Progress(60);
    MemoLine(plan.cardPage + QStringLiteral(" 生成完了"));
    plat::ProcessMessages();
}

// The menu is changed in place: the file as earlier runs left it is the input of this one. Without
// a menu file no entry is written and the run still succeeds.
void GeneratorRun::WriteMenu(const GeneratorRunPlan& plan) {
    g_TemplatePath = settings_.folders.wwwFmt + QStringLiteral("menu.html");
    if (plat::FileExists(g_TemplatePath)) {
        TemplateText menu = ReadTemplateFile(g_TemplatePath);
        menu.text = AddMenuEntries(menu.text, MenuEntryText(plan.kind, plan.name, HtmlEscape(plan.title)));
        WriteTemplateFile(g_TemplatePath, menu);
    }
}

void GeneratorRun::Button2Click() {
    // Declared before end, so it is destroyed after it: the clean-up can still reset the cursor on
    // each way out, exceptions included.
    std::optional<plat::BusyCursor> busy;
    const struct EndOfRun {
        std::function<void()> run;
        ~EndOfRun() { run(); }
    } end{[&] {
        busy.reset();
        Progress(0);
        c_.Button2->setEnabled(true);
    }};

    c_.ProgressBar1->setRange(0, 100);
    Progress(0);
    plat::ProcessMessages();
    // Checks and confirmation come before the memo is cleared, so a run that is refused or
    // declined leaves the earlier log readable.
    std::optional<GeneratorRunPlan> plan = CheckedInputs();
    if (!plan || !Confirmed())
        return;

    plat::ProcessMessages();
    // The steps below process waiting messages, which can deliver clicks; the disabled button
    // keeps a second run from starting inside this one.
    c_.Button2->setEnabled(false);
    busy.emplace();
    c_.Memo10->clear();
    Progress(10);
    plat::ProcessMessages();

    FillRequestTemplates(*plan);
    PrepareReportWindow();
    // The SQL runs only after a successful request, and the list page and menu entry follow only
    // after the SQL, so the menu gains no entry for a run whose SQL was refused.
    if (!RequestPage(*plan) || !RunSql(*plan))
        return;
    WriteListPage(*plan);
    WriteMenu(*plan);

    // The full bar stays until the message is closed; then the clean-up sets it back to 0.
    Progress(100);
    plat::ProcessMessages();
    ShowMessage(c_.owner, QStringLiteral("生成完了"));
}
