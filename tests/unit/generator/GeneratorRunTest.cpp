// The generator run on its controls, against the fake chat service and the sample's templates.
#include "generator/GeneratorRun.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "filings/ReportWindow.h"
#include "platform/text/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/OpenDialog.h"
#include "tests/support/Watchdog.h"
#include "tests/support/core/ReportWindowProbe.h"
#include "tests/unit/generator/GeneratorFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using gentest::Answer;
using gentest::kBom;
using testsupport::ChatReply;

namespace {

// Both statements keep to wdb_item, the table of a run named "item"; a script that touches another
// table is refused. AUTOINCREMENT makes SQLite add its own sqlite_sequence table, so the card run
// also shows that this side effect passes the table check.
const QString kItemSql =
    "CREATE TABLE wdb_item (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, price INTEGER);"
    "INSERT INTO wdb_item (name, price) VALUES ('りんご', 120);";

// The main window's generator controls, the program folder with the sample's templates, the
// chat service and the answered dialogs.
struct RunFixture : gentest::GeneratorFixture {
    // Parent of the widgets below, which are freed with it and need no delete. It has to stay
    // declared first: members are initialised in the order of their declaration, and each widget
    // takes &owner.
    QWidget owner;
    QComboBox* title = new QComboBox(&owner);
    QLineEdit* name = new QLineEdit(&owner);
    QPushButton* start = new QPushButton(&owner);
    QPushButton* choose = new QPushButton(&owner);
    QRadioButton* card = new QRadioButton(&owner);
    QRadioButton* list = new QRadioButton(&owner);
    QLabel* fileName = new QLabel(&owner);
    QPlainTextEdit* memo10 = new QPlainTextEdit(&owner);
    QProgressBar* progress = new QProgressBar(&owner);
    // Works on borrowed pointers to the widgets above, so it must be gone before owner is. Its
    // place after them gives that order, and the destructor resets it even earlier.
    std::unique_ptr<GeneratorRun> run;

    QStringList messages;          // every dialog's text, in order
    bool confirm = true;           // the answer to the confirmation
    // Without a value the picture button leaves the earlier path and label as they are.
    std::optional<QString> chosen; // the open dialog's answer

    // The default is the budget's own limit, which the refusal texts quote as 5000 ms. A test
    // passes a longer one when something other than the limit has to end the SQL.
    explicit RunFixture(int sqlTimeLimitMs = GeneratedSqlBudget().timeLimitMs) {
        // setEditText has no effect on a combo box that is not editable, and Inputs relies on it.
        title->setEditable(true);
        // The two radio buttons share a parent, so Qt keeps them exclusive: checking one unchecks
        // the other.
        card->setChecked(true);
        for (const char* file : {"tmp/card.html", "tmp/list.html", "www/fmt/menu.html"})
            QFile::copy(QStringLiteral(MORVEXA_SOURCE_DIR "/sample/") + file, dir.file(file));
        // Each dialog is recorded before it is answered, so the confirmation counts in messages as
        // well. A full run leaves two entries, and a run stopped by an input check leaves one.
        plat::SetDialogAnswerer([this](const QString&, const QString& text, plat::DialogButtons buttons) {
            messages << text;
            if (buttons == plat::DialogButtons::YesNo)
                return confirm ? plat::DialogResult::Yes : plat::DialogResult::No;
            return plat::DialogResult::Ok;
        });
        // The value is read when the dialog would open, not here, so a test can change chosen
        // between two clicks.
        plat::SetOpenDialogAnswerer([this] { return chosen; });
        g_SaveLog = 1;
        // The tests read this file back to see that a refusal was logged and that the key was not.
        OpenLogStream(dir.file("log.txt"));
        GeneratorControls controls;
        controls.owner = &owner;
        controls.ComboBox1 = title;
        controls.Edit2 = name;
        controls.Button2 = start;
        controls.Button3 = choose;
        controls.RadioButton1 = card;
        controls.RadioButton2 = list;
        controls.Label5 = fileName;
        controls.Memo10 = memo10;
        controls.ProgressBar1 = progress;
        // Only the time limit is replaced. The size limits keep their defaults, which the refusal
        // texts give as 128 MiB for the database and 16 MiB for a value.
        GeneratedSqlBudget budget;
        budget.timeLimitMs = sqlTimeLimitMs;
        // The prompt has the file and table placeholders on its first line and the template on the
        // second. A test can so check the names with startsWith and the filled template with
        // contains. The 3000 bounds the wait for a service that never answers.
        run = std::make_unique<GeneratorRun>(
            controls, GeneratorSettings{"sk-test-key-0123", "gpt-test", Settings(3000),
                                        "ページ *****FileName***** / *****TableName*****\n*****template*****",
                                        Folders(), budget});
        // The filings window object, handed as the main window hands it.
        run->SetReportWindow(window.get());
    }
    ~RunFixture() {
        // The run goes first, while the log stream, the answerers and the widgets it may still use
        // are all in place.
        run.reset();
        CloseLogStream();
        // Both answerers captured this fixture's address. Left installed, they would write into a
        // destroyed object when a later test opens a dialog.
        plat::SetDialogAnswerer({});
        plat::SetOpenDialogAnswerer({});
    }

    // Fills in what the input checks ask for, so a test changes just the value it is about. The
    // default is the card kind; listKind selects the other button, which unchecks card.
    void Inputs(const QString& t, const QString& n, bool listKind = false) {
        title->setEditText(t);
        name->setText(n);
        (listKind ? list : card)->setChecked(true);
        // A path set earlier is kept. Otherwise the picture goes through the button's handler and
        // the open dialog, as a user's choice does.
        if (run->g_ImagePath.isEmpty()) {
            chosen = Picture();
            run->Button3Click();
        }
    }
    // The run as the button runs it; the text of what it throws, or empty text.
    QString Click() {
        // Only the platform's exception becomes text; another type would fail the test in the
        // framework. Empty text does not mean success: a failed check, a declined confirmation and
        // a failed generation return normally too, so tests also look at messages.
        try {
            run->Button2Click();
        } catch (const plat::Exception& e) {
            return e.message();
        }
        return {};
    }
    QString Text(const QString& file) const { return QString::fromUtf8(dir.read(file)); }
    QStringList Memo10Lines() const { return memo10->toPlainText().split('\n'); }
    // Asks over the run's own connection, so the answer is what the run itself sees after a
    // refusal or a rollback. COUNT(*) yields one row even without a match, so the count decides
    // and not Step. The name is bound rather than pasted into the SQL.
    bool TableExists(const QString& table) {
        plat::sqlite::Statement q(run->FDConnection1,
                                  "SELECT COUNT(*) AS cnt FROM sqlite_master WHERE name = :n");
        q.BindText("n", table);
        return q.Step() && q.ColumnInt("cnt") > 0;
    }
    // Follows messages[0].content[0].text of request i; the picture is the second content part.
    // QJson returns empty values for missing steps, so a body without this path reads as an empty
    // prompt.
    QString SentPrompt(std::size_t i) const {
        const auto body = QJsonDocument::fromJson(chat.Requests().at(i).body).object();
        return body["messages"].toArray()[0].toObject()["content"].toArray()[0].toObject()["text"].toString();
    }
};

// A menu line up to the value of its last parameter; tests append the page's file name, the
// closing quote, the title and the end tags. The tag in the address is left for the web server, so
// it has to reach the file unfilled.
const QString kLink = "\t\t\t\t<li><a href=\"<#GlobalValue_BaseURL>webdb?-fmt=index.html&-tok_fmt1=";

} // namespace

// The whole path of a successful card run: confirmation, request, card page, SQL, list page, menu.
// The first caption is a script element and the second holds an ampersand, to show what the list
// page does with markup from the model.
TEST(GeneratorRun, ACardRunWritesThePagesTheTableAndTwoMenuEntries) {
    RunFixture f;
    f.Inputs(QString::fromUtf8("商品管理"), "item");
    f.chat.Answer(ChatReply::Content(Answer("<html>card page</html>", kItemSql, "<script>alert(1)</script>",
                                            "name", "価格 & 税", "price")));
    EXPECT_EQ(f.Click(), "");

    // The full list is compared, so an additional dialog, such as a warning on the way, fails the
    // test.
    EXPECT_EQ(f.messages, QStringList({"アプリ生成を実行します。\nよろしいですか？", "生成完了"}));
    EXPECT_EQ(f.dir.read("www/fmt/item.html"), kBom + "<html>card page</html>");
    EXPECT_TRUE(f.TableExists("wdb_item"));
    // The list page from the list template, the model's captions escaped.
    const QString listPage = f.Text("www/fmt/itemlist.html");
    // "価格 & 税" must become "価格 &amp; 税", and the angle brackets &lt; and &gt;. The ampersand has
    // to be escaped first, or the & of a fresh &lt; would be escaped again.
    EXPECT_TRUE(listPage.contains("<th>&lt;script&gt;alert(1)&lt;/script&gt;</th><th>価格 &amp; 税</th>"))
        << listPage.toStdString();
    EXPECT_FALSE(listPage.contains("<script>"));
    EXPECT_TRUE(listPage.contains("<title>商品管理(一覧)</title>"));
    EXPECT_TRUE(listPage.contains("data-table=\"wdb_item\""));
    // Only the web database server's own tag is left.
    EXPECT_EQ(listPage.count("<#"), listPage.count("<#GlobalValue_BaseURL>"));
    // The filled list page is stored twice, as the working copy in tmp and as the served page,
    // with the same bytes.
    EXPECT_EQ(f.dir.read("tmp/list_tmp.html"), f.dir.read("www/fmt/itemlist.html"));
    // The card template went to the service filled with this run's values.
    const QString cardCopy = f.Text("tmp/card_tmp.html");
    EXPECT_TRUE(cardCopy.contains("<h1>商品管理</h1>"));
    EXPECT_TRUE(f.SentPrompt(0).startsWith("ページ item.html / wdb_item\n"));
    EXPECT_TRUE(f.SentPrompt(0).contains("<h1>商品管理</h1>"));
    // Two entries right below the marker.
    const QString menu = f.Text("www/fmt/menu.html");
    // A card run adds the card page and below it the list page, whose title gets the suffix (一覧).
    // The closing </ul> in the expected text shows that no third entry follows, and the line ends
    // are CRLF.
    EXPECT_TRUE(menu.contains("\t\t\t\t<!-- MENU_ADD -->\r\n" + kLink + "item.html\">商品管理</a></li>\r\n" +
                              kLink + "itemlist.html\">商品管理(一覧)</a></li>\r\n\t\t\t</ul>"))
        << menu.toStdString();
    EXPECT_TRUE(f.dir.read("www/fmt/menu.html").startsWith(kBom));

    const QStringList lines = f.Memo10Lines();
    // Only the first three lines and the last are fixed here; the lines of the generation lie
    // between them.
    EXPECT_EQ(lines.mid(0, 3), QStringList({"ChatGPT準備", "アプリ生成を開始", "item.html 生成中"}));
    EXPECT_EQ(lines.last(), "item.html 生成完了");
    EXPECT_EQ(f.progress->value(), 0);
    EXPECT_TRUE(f.start->isEnabled());
    // Override cursors form a stack in Qt, so a null pointer means that each busy cursor set
    // during the run was also taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(GeneratorRun, WithoutAFilingsWindowTheRunMakesOneAndKeepsIt) {
    RunFixture f;
    // Takes away the window the fixture handed over, so the run has to make its own.
    f.run->SetReportWindow(nullptr);
    f.Inputs("T", "item");
    f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", "CREATE TABLE wdb_item(a)")));
    ASSERT_EQ(f.Click(), "");
    ASSERT_NE(f.run->ReportWindow(), nullptr);
    EXPECT_NE(f.run->ReportWindow(), f.window.get());
    EXPECT_EQ(f.run->ReportWindow()->generatorExchange().FGeneratedSql, "CREATE TABLE wdb_item(a)");
    // The made window receives the service key just as a handed one does. It stays hidden, serving
    // as the holder of the exchanged values.
    EXPECT_EQ(ReportWindowProbe::reportApiKey(*f.run->ReportWindow()), "sk-test-key-0123");
    EXPECT_FALSE(f.run->ReportWindow()->isVisible());
    TChatGPT* const made = f.run->ReportWindow();
    // A new name is needed for the second run: wdb_item exists by now, and the check would stop
    // the run before it needs a window. The pointer comparison then shows that the window was
    // reused, not made again.
    f.name->setText("other");
    f.chat.Answer(ChatReply::Content(Answer("<p>y</p>", "CREATE TABLE wdb_other(a)")));
    ASSERT_EQ(f.Click(), "");
    EXPECT_EQ(f.run->ReportWindow(), made);
}

TEST(GeneratorRun, TheWindowKeepsTheLastResultsUntilARunWritesThemAgain) {
    RunFixture f;
    // Clears what the fixture put in, so the values checked below can only come from the run.
    f.window->generatorExchange() = {};
    f.Inputs("T", "item");
    f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", "CREATE TABLE wdb_item(a)")));
    ASSERT_EQ(f.Click(), "");
    // A reference to the live values, not a copy: the checks after the second click read what that
    // run left in the same object.
    const GeneratorExchange& values = f.window->generatorExchange();
    EXPECT_EQ(values.FChatApiKey, "sk-test-key-0123");
    EXPECT_EQ(values.FModelName, "gpt-test");
    EXPECT_EQ(values.FOutputFolder, f.Folders().wwwFmt);
    EXPECT_EQ(values.FPageKind, "card");

    // A list run whose request fails: the parameters are its own, the results the earlier run's.
    f.name->setText("other");
    f.list->setChecked(true);
    // The parameters are written before the request and the results after a usable answer. This
    // run therefore changes FPageKind to "list" but leaves the SQL for wdb_item in place, although
    // its own table name is "other".
    f.chat.Answer(ChatReply::Error(500, "busy"));
    EXPECT_EQ(f.Click(), "");
    EXPECT_EQ(f.messages.last(), "生成失敗");
    EXPECT_EQ(values.FPageKind, "list");
    EXPECT_EQ(values.FGeneratedSql, "CREATE TABLE wdb_item(a)");
    EXPECT_EQ(values.FField1Caption, QString::fromUtf8("名称"));
    EXPECT_EQ(values.FField2Name, "price");
}

TEST(GeneratorRun, AListRunFillsThisRunsListTemplateAndAddsOneEntryNewestFirst) {
    RunFixture f;
    f.Inputs("Alpha", "alpha", true);
    f.chat.Answer(ChatReply::Content(Answer("<p>alpha</p>", "CREATE TABLE wdb_alpha(a)")));
    ASSERT_EQ(f.Click(), "");
    // The second run keeps the picture and the list kind of the first; just the name and the title
    // change.
    f.name->setText("beta");
    f.title->setEditText("Beta");
    f.chat.Answer(ChatReply::Content(Answer("<p>beta</p>", "CREATE TABLE wdb_beta(a)")));
    ASSERT_EQ(f.Click(), "");

    // The template handed over is this run's, not the copy the earlier run left.
    EXPECT_TRUE(f.SentPrompt(1).contains("<h1>Beta(一覧)</h1>"));
    // The working copy in tmp has to be made afresh from the template on each run. Filling the
    // earlier copy again would find no title placeholder left and send "Alpha" once more.
    EXPECT_FALSE(f.SentPrompt(1).contains("Alpha"));
    // The captions come with the answer, so their tags are still unfilled in the template that
    // goes out; they are replaced afterwards.
    EXPECT_TRUE(f.SentPrompt(1).contains("<th><#field1_caption></th>"));
    EXPECT_TRUE(f.SentPrompt(1).startsWith("ページ betalist.html / wdb_beta"));
    // The filled list template replaces the page of the generation.
    EXPECT_TRUE(f.Text("www/fmt/betalist.html").contains("<h1>Beta(一覧)</h1>"));
    // Each entry is inserted directly below the marker, so the later run stands above the earlier
    // one: beta, then alpha. The entry shows the plain title, while the page's heading has the
    // suffix.
    EXPECT_TRUE(f.Text("www/fmt/menu.html")
                    .contains("<!-- MENU_ADD -->\r\n" + kLink + "betalist.html\">Beta</a></li>\r\n" + kLink +
                              "alphalist.html\">Alpha</a></li>\r\n\t\t\t</ul>"));
    EXPECT_EQ(f.Memo10Lines()[2], "betalist.html 生成中");
}

TEST(GeneratorRun, InputChecksStopTheRunWithTheirMessageAndFocus) {
    const QString badName = "テーブル名が正しくありません。\n\n使用できる文字は、半角英小文字のみです。\n例: "
                            "client, item, project, sales_data";
    // Each row breaks one rule and keeps the others, so its message identifies the rule and the
    // table does not fix the order of the checks. A name of three blanks is not an empty field: it
    // gets the text for a bad name.
    const struct {
        const char* name;
        QString title, table;
        int picture; // 0 none chosen, 1 chosen, 2 chosen but gone
        // Compared as a prefix, because the text for a missing picture file goes on with its path.
        QString message;
        // Zero means that the focus is not looked at, not that it must be elsewhere.
        int focus; // 0 none, 1 title, 2 table name
    } cases[] = {
        {"no title", "", "item", 1, "タイトルを入力してください。", 1},
        {"no table", "T", "", 1, "テーブル名を入力してください(半角英文字のみ)。例：project", 2},
        {"upper case", "T", "Item", 1, badName, 0},
        {"underscore", "T", "sales_data", 1, badName, 0},
        {"digit", "T", "item2", 1, badName, 0},
        {"blanks only", "T", "   ", 1, badName, 0},
        {"existing table", "T", "used", 1,
         "指定されたテーブル名は既に使用されています。\n\n既存テーブル: "
         "wdb_used\n\n別のテーブル名を指定してください。",
         0},
        {"no picture", "T", "item", 0, "画像を選択してください。", 0},
        {"picture gone", "T", "item", 2, "画像ファイルが存在しません: ", 0},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, so messages, requests and files start from nothing.
        RunFixture f;
        // A widget can hold the focus only in a shown window, so hasFocus below depends on this.
        f.owner.show();
        // The run puts wdb_ before the entered name, so "used" collides with this table. The other
        // rows use other names and are not affected by it.
        f.run->FDConnection1.ExecSQL("CREATE TABLE wdb_used(a)");
        f.memo10->setPlainText("earlier run");
        f.title->setEditText(c.title);
        f.name->setText(c.table);
        if (c.picture) {
            // Set directly instead of through the button, so that row kind 0 leaves the path empty
            // and kind 2 can delete the file after it was chosen.
            f.run->g_ImagePath = f.Picture();
            if (c.picture == 2)
                QFile::remove(f.run->g_ImagePath);
        }
        EXPECT_EQ(f.Click(), "") << c.name;
        ASSERT_EQ(f.messages.size(), 1) << c.name;
        EXPECT_TRUE(f.messages[0].startsWith(c.message)) << c.name << ": " << f.messages[0].toStdString();
        // Window activation and focus changes arrive as events, so they are handled before the
        // focus is asked for.
        QApplication::processEvents();
        if (c.focus == 1) {
            EXPECT_TRUE(f.title->hasFocus()) << c.name;
        }
        if (c.focus == 2) {
            EXPECT_TRUE(f.name->hasFocus()) << c.name;
        }
        // The checks come before any effect: no request, no cleared memo, no working copy of the
        // template.
        EXPECT_EQ(f.chat.Requests().size(), 0u) << c.name;
        EXPECT_EQ(f.memo10->toPlainText(), "earlier run") << c.name;
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("tmp/card_tmp.html"))) << c.name;
    }
}

TEST(GeneratorRun, ATableNameWithBlanksIsUsedInItsCheckedForm) {
    RunFixture f;
    // A blank before and a tab after the name are trimmed. Blanks alone, as in the test above,
    // leave nothing and are refused.
    f.Inputs("T", " item\t");
    f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", "CREATE TABLE wdb_item(a)")));
    ASSERT_EQ(f.Click(), "");
    EXPECT_TRUE(QFileInfo::exists(f.dir.file("www/fmt/item.html")));
    EXPECT_TRUE(QFileInfo::exists(f.dir.file("www/fmt/itemlist.html")));
    EXPECT_TRUE(f.SentPrompt(0).startsWith("ページ item.html / wdb_item\n"));
    // The link must carry the trimmed name as well, or it would point to a page that was never
    // written.
    EXPECT_TRUE(f.Text("www/fmt/menu.html").contains("-tok_fmt1=item.html\">T</a></li>"));
    // The same name again is taken now.
    f.Click();
    EXPECT_TRUE(f.messages.last().contains("既存テーブル: wdb_item"));
}

TEST(GeneratorRun, ADeclinedRunChangesNothing) {
    RunFixture f;
    f.Inputs("T", "item");
    f.memo10->setPlainText("earlier run");
    // Asked after the input checks and before the first change, so a "no" leaves the memo's
    // earlier text and makes no working copy.
    f.confirm = false;
    EXPECT_EQ(f.Click(), "");
    EXPECT_EQ(f.chat.Requests().size(), 0u);
    EXPECT_EQ(f.memo10->toPlainText(), "earlier run");
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("tmp/card_tmp.html")));
    EXPECT_EQ(f.progress->value(), 0);
}

TEST(GeneratorRun, HostileSqlIsRefusedWithAClearLineAndNothingAfterIt) {
    // Lies outside the fixture's folder. The test fails if the file exists, so nothing else may
    // create one of this name.
    const QString target = "/tmp/morvexa-generator-vacuum-test.db";
    const struct {
        QString sql;
        QString refusal;
    } cases[] = {
        {"CREATE TABLE wdb_item(a); ATTACH DATABASE '/tmp/x.db' AS x",
         "ATTACH・VACUUM INTO は使用できません: /tmp/x.db"},
        {"CREATE TABLE wdb_item(a); CREATE TABLE users(a)", "テーブル wdb_item 以外は使用できません: users"},
        {"CREATE TABLE wdb_item(a); VACUUM INTO '" + target + "'",
         "ATTACH・VACUUM INTO は使用できません: " + target},
        {"PRAGMA writable_schema=1; CREATE TABLE wdb_item(a)",
         "PRAGMA の変更は使用できません: writable_schema = 1"},
    };
    for (const auto& c : cases) {
        RunFixture f;
        f.Inputs("T", "item");
        f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", c.sql)));
        // The same refusal goes three ways: out to the caller, into the memo as its last line and
        // into the log behind the handler's name.
        EXPECT_EQ(f.Click(), "SQL拒否: " + c.refusal);
        EXPECT_EQ(f.Memo10Lines().last(), "SQL拒否: " + c.refusal);
        EXPECT_TRUE(f.Text("log.txt").contains("Button2Click SQL拒否: " + c.refusal));
        // The SQL runs after the generation and before the list page and the menu, so both being
        // untouched shows that the run ended at the refusal.
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("www/fmt/itemlist.html")));
        EXPECT_FALSE(f.Text("www/fmt/menu.html").contains("item.html"));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(f.start->isEnabled());
        EXPECT_EQ(f.progress->value(), 0);
    }
}

TEST(GeneratorRun, SqlThatPassesItsBudgetEndsPromptlyAndIsRefusedLikeAForbiddenStatement) {
    // Some of these scripts would run practically for ever if their limit did not work.
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the model's SQL beyond its budget");
    // Built from a QChar because a C string literal would end at the NUL and give an empty text.
    const QString nul(QChar(0));
    // One row of 1,000,000 bytes, doubled by each further statement. Seven doublings give 128
    // rows, about 128,000,000 bytes and still under 128 MiB (134,217,728); the eighth passes the
    // limit, long before the fortieth.
    QString doubling = "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES (zeroblob(1000000));";
    for (int i = 0; i < 40; ++i)
        doubling += "INSERT INTO wdb_item SELECT a FROM wdb_item;";
    // A refused run leaves the database as it was: the statements before the refused one too.
    const struct {
        const char* name;
        // SQLite reads a statement up to its first NUL, so text behind one would go unseen; a NUL
        // is refused anywhere. The endless query names itself wdb_item, so the table check cannot
        // stop it. The instr row spends its time in one function call: the needle ends in "b" and
        // never matches.
        QString sql;
        QString refusal;
    } cases[] = {
        {"a NUL alone", nul, "SQL に NUL 文字は使用できません"},
        {"a NUL after a statement", "CREATE TABLE wdb_item(a);" + nul, "SQL に NUL 文字は使用できません"},
        {"a NUL in a string", "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES ('x" + nul + "')",
         "SQL に NUL 文字は使用できません"},
        {"an endless query named after the table",
         "WITH RECURSIVE wdb_item(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM wdb_item) SELECT count(*) FROM "
         "wdb_item",
         "実行時間の上限 5000 ミリ秒を超えました"},
        {"a call longer than the limit",
         "CREATE TABLE wdb_item(a); SELECT instr(printf('%.*c', 3000000, 'a'), printf('%.*c', 1500000, 'a') "
         "|| 'b')",
         "実行時間の上限 5000 ミリ秒を超えました"},
        {"a doubling table", doubling, "データベースの大きさの上限 128 MiB を超えました"},
        {"a huge value", "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES (zeroblob(100000000))",
         "値の大きさの上限 16 MiB を超えました"},
    };
    for (const auto& c : cases) {
        RunFixture f;
        f.Inputs("T", "item");
        f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", c.sql)));
        const QString refused = "SQL拒否: " + c.refusal;
        EXPECT_EQ(f.Click(), refused) << c.name;
        EXPECT_EQ(f.Memo10Lines().last(), refused) << c.name;
        EXPECT_TRUE(f.Text("log.txt").contains("Button2Click " + refused)) << c.name;
        // Several rows create the table with success before the refused statement, so its absence
        // shows that the whole script was taken back.
        EXPECT_FALSE(f.TableExists("wdb_item")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("www/fmt/itemlist.html"))) << c.name;
        EXPECT_FALSE(f.Text("www/fmt/menu.html").contains("item.html")) << c.name;
        EXPECT_TRUE(f.start->isEnabled()) << c.name;
        EXPECT_EQ(f.progress->value(), 0) << c.name;
    }
}

// The time limit is raised to 120000 ms so that only the signal can end the SQL. The LIKE pattern
// ends in "b" and never matches, which costs billions of comparisons, and its 40,002 characters
// stay below SQLite's default limit of 50,000. A termination is not thrown like a refusal: Click
// returns empty text and the memo's last line names the cause. The child exits with 0 only if each
// condition holds.
TEST(GeneratorRunDeathTest, ATerminationRequestDuringALongCallEndsTheRunWithNothingAfterIt) {
    // This style starts the test program anew for the child instead of continuing in a bare fork,
    // which would carry over just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process of its own: the termination flag, once set, stays set.
    EXPECT_EXIT(
        {
            RunFixture f(120000);
            plat::OnTerminationSignal([] {});
            f.Inputs("T", "item");
            // The call takes seconds in one step of the engine, and nothing comes after it.
            f.chat.Answer(ChatReply::Content(
                Answer("<p>x</p>", "CREATE TABLE wdb_item(a); SELECT printf('%.*c', 160000, 'a') LIKE '%' || "
                                   "printf('%.*c', 40000, 'a') || 'b'")));
            std::thread signal([&f] {
                // The answer file is written just before the SQL runs.
                while (f.OutputFile("_result.txt").isEmpty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // The file appears shortly before the SQL starts, so this pause lets the engine
                // get into the long call before the signal comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(::getpid(), SIGTERM);
            });
            const QString thrown = f.Click();
            signal.join();
            const bool ended = thrown.isEmpty() &&
                               f.Memo10Lines().last() == "SQL中断: プログラムの終了要求" &&
                               !QFileInfo::exists(f.dir.file("www/fmt/itemlist.html")) &&
                               !f.Text("www/fmt/menu.html").contains("item.html") &&
                               !f.messages.contains("生成完了") && !f.TableExists("wdb_item");
            std::_Exit(ended ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GeneratorRun, AnSqlErrorOfTheEngineReachesTheCaller) {
    RunFixture f;
    f.Inputs("T", "item");
    f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", "CREATE TABLE wdb_item(")));
    // SQLite's own text, without the prefix that a refusal carries. The button is enabled again on
    // this way out too.
    EXPECT_EQ(f.Click(), "incomplete input");
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("www/fmt/itemlist.html")));
    EXPECT_TRUE(f.start->isEnabled());
}

TEST(GeneratorRun, AFailedGenerationSaysSoAndTheKeyReachesNoLogOrFile) {
    // Three ways to fail: an error status, an answer that is no JSON object, and no answer within
    // the time limit. They end alike, with a message and no exception.
    const testsupport::HttpReply replies[] = {
        ChatReply::Error(401, "Incorrect API key provided: sk-test-key-0123"),
        ChatReply::Content("not an object"),
        ChatReply::NeverAnswer(),
    };
    for (const auto& reply : replies) {
        RunFixture f;
        f.Inputs("T", "item");
        f.chat.Answer(reply);
        EXPECT_EQ(f.Click(), "");
        EXPECT_EQ(f.messages.last(), "生成失敗");
        EXPECT_EQ(f.Memo10Lines().last(), "生成失敗");
        EXPECT_FALSE(f.TableExists("wdb_item"));
        EXPECT_FALSE(f.Text("www/fmt/menu.html").contains("item.html"));
        // The 401 reply repeats the key in its text, so showing or logging the reply as it came
        // would bring the key into one of the places checked from here on.
        EXPECT_FALSE(f.memo10->toPlainText().contains("sk-test-key-0123"));
        EXPECT_FALSE(f.window->sb->currentMessage().contains("sk-test-key-0123"));
        for (const QString& file : QDir(f.dir.path()).entryList(QDir::Files))
            EXPECT_FALSE(f.dir.read(file).contains("sk-test-key-0123")) << file.toStdString();
        EXPECT_FALSE(f.Text("log.txt").contains("sk-test-key-0123"));
    }
}

TEST(GeneratorRun, NoKindSelectedSendsAnEmptyPromptAndFails) {
    RunFixture f;
    f.Inputs("T", "item");
    // Qt does not let the checked button of an exclusive group be unchecked, so the grouping is
    // switched off first.
    f.card->setAutoExclusive(false);
    f.card->setChecked(false);
    // A usable answer, so the failure comes from the missing kind and not from the service.
    f.chat.Answer(ChatReply::Content(Answer("<p>x</p>", "CREATE TABLE wdb_item(a)")));
    EXPECT_EQ(f.Click(), "");
    // A kind that is neither card nor list gives an empty prompt, and the request is sent
    // nevertheless. Its page has no file name, and the generation fails there.
    EXPECT_EQ(f.SentPrompt(0), "");
    EXPECT_EQ(f.messages.last(), "生成失敗");
    EXPECT_EQ(f.run->g_TemplatePath, f.Folders().tmp + "index.html");
    EXPECT_FALSE(f.TableExists("wdb_item"));
}

TEST(GeneratorRun, AChosenFileThatIsNotAPictureIsRefusedBeforeAnyRequest) {
    const QString refusal = "画像ファイルではないため送信しません(PNG・JPEG・WebP・GIFのみ): ";
    const struct {
        const char* name;
        // Just the leading bytes count. "GIF8" stops short of the six of GIF87a or GIF89a, and
        // riff.webp is a RIFF file whose type after the size field is WAVE instead of WEBP.
        QByteArray bytes;
        bool picture;
    } cases[] = {
        {"config.ini.png", "[Database]\r\nPassword=secret\r\n", false},
        {"empty.png", "", false},
        {"short.gif", "GIF8", false},
        {"riff.webp", "RIFF\x10\x01\x02\x03WAVEfmt ", false},
        {"pic.png", "\x89PNG\r\n\x1a\nDATA", true},
        {"pic.jpg", "\xFF\xD8\xFF\xE0JFIF", true},
        {"pic.webp", "RIFF\x10\x01\x02\x03WEBPVP8 ", true},
        {"pic.gif", "GIF89a\x01\0", true},
        {"named.txt", "GIF87a\x01\0", true}, // the bytes decide, not the name
    };
    for (const auto& c : cases) {
        RunFixture f;
        f.title->setEditText("T");
        f.name->setText("item");
        f.memo10->setPlainText("earlier run");
        // Inputs is not used here, since it would choose the fixture's own picture first.
        f.chosen = f.Picture(c.name, c.bytes);
        f.run->Button3Click();
        f.confirm = false; // a picture reaches the confirmation and stops there
        EXPECT_EQ(f.Click(), "") << c.name;
        // One message in either case, the refusal or the confirmation: a file that is no picture
        // is refused before the user is asked.
        ASSERT_EQ(f.messages.size(), 1) << c.name;
        EXPECT_EQ(f.chat.Requests().size(), 0u) << c.name;
        if (c.picture) {
            EXPECT_EQ(f.messages[0], "アプリ生成を実行します。\nよろしいですか？") << c.name;
            continue;
        }
        EXPECT_EQ(f.messages[0], refusal + f.dir.file(c.name)) << c.name;
        // The refusal is added below the earlier text, as the memo is not cleared until a run
        // really starts.
        EXPECT_EQ(f.Memo10Lines(), QStringList({"earlier run", refusal + f.dir.file(c.name)})) << c.name;
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("tmp/card_tmp.html"))) << c.name;
        EXPECT_TRUE(f.start->isEnabled()) << c.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
    }
}

TEST(GeneratorRun, PictureChoiceKeepsThePathAndShowsTheFileName) {
    RunFixture f;
    f.chosen = "/pictures/Shop Front.JPG";
    // Goes through the button's signal rather than the handler, so it also covers the connection
    // made by the run. The file does not exist: choosing does not check that, the run does.
    f.choose->click();
    EXPECT_EQ(f.run->g_ImagePath, "/pictures/Shop Front.JPG");
    EXPECT_EQ(f.fileName->text(), "Shop Front.JPG");
    // An open dialog left without a choice must not clear the picture chosen before.
    f.chosen.reset();
    f.choose->click();
    EXPECT_EQ(f.run->g_ImagePath, "/pictures/Shop Front.JPG");
    EXPECT_EQ(f.fileName->text(), "Shop Front.JPG");
}

TEST(GeneratorRun, TheTableNameFieldTakesTypedLowerCaseLettersOnly) {
    RunFixture f;
    // Sends the key press straight to the field and handles it before returning, so the text can
    // be read at once.
    const auto type = [&](Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(f.name, &press);
    };
    // Of these only "a" and "z" pass. The last letter is lower case but not ASCII, so the filter
    // takes a to z rather than any lower-case letter.
    for (const QChar c : QString("aB1_ zé"))
        type(Qt::Key_unknown, QString(c));
    EXPECT_EQ(f.name->text(), "az");
    // Backspace brings a control character as its text, which is no letter; it has to pass the
    // filter all the same, or typing could not be corrected.
    type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(f.name->text(), "a");
    f.name->setText("Pasted Text"); // only typing is filtered; the run checks the whole text
    EXPECT_EQ(f.name->text(), "Pasted Text");
}
