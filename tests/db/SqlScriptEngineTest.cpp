// SQL scripts on the test server: pieces, separators, tags, pseudo-columns and failures.
#include "scripts/SqlScriptEngine.h"
#include "platform/json/Json.h"
#include "platform/mysql/MySqlConnection.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/scripts/SqlEngineFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// Each test runs a script through engine.ExecuteSQL on a live MySQL server and then looks at where
// its effects show: rows in t, tokens, the host's log and memo, or requests to the chat service.
// The engine cuts a script into pieces, expands the token tags in a piece and runs it on the same
// connection that the tests use as db. Columns of a select may set tokens, write the memo, call
// the chat or stop the run, so a later piece can use what an earlier one read. A result of 0 means
// that the run ended normally, which includes an exit piece or a stop column; 1 means that it
// failed or was cut short.
const QString kSep = QStringLiteral("/*------------------------------*/");
// A second separator with the same effect as kSep. The length matters: a run of 40 hashes is cut
// after the first 30.
const QString kHash30(30, u'#');
const QString kStart = QStringLiteral("MySQL1->ExecuteSQL:Start");
// Logged only by a run that returns 0; a failed run has an Error line last instead.
const QString kEnd = QStringLiteral("MySQL1->ExecuteSQL:End");

class SqlScriptEngineTest : public testsupport::SqlEngineFixture {
  protected:
    void SetUp() override {
        SqlEngineFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the table would be created on a connection that may not be open.
        if (HasFatalFailure())
            return;
        // Temporary tables belong to this connection alone, so tests run side by side.
        db.Execute("CREATE TEMPORARY TABLE t (id INT, v VARCHAR(200))");
    }

    // The v column of t in id order.
    QStringList Values() {
        QStringList out;
        // This has to go through db: a temporary table cannot be seen from another connection.
        plat::MySqlResult r = db.Query("SELECT v FROM t ORDER BY id");
        while (r.Next())
            out << r.Value(0);
        return out;
    }

    QString Token(const char* name) { return tokens.GetToken(QString::fromUtf8(name)); }
};

TEST_F(SqlScriptEngineTest, AScriptRunsItsPiecesAndReadsRowsIntoTokensAndTheMemo) {
    tokens.SetToken("tok_name", "O'Brien");
    // Four pieces: the insert, a select whose columns go to a token, to the memo and (other)
    // nowhere, a select without rows, and an insert that needs the token set by the second piece.
    // The quote in O'Brien must be escaped both times for the inserts to parse.
    const QString script = "INSERT INTO t VALUES (1, '<#tok_name>')\r\n" + kHash30 +
                           "\r\nselect v AS tok_person, CONCAT('memo:', id) AS `cmd_Memo3->Text`, id AS other"
                           " FROM t\r\n" +
                           kSep + "\r\nSELECT v AS tok_none FROM t WHERE id = 99\r\n" + kSep +
                           "\r\nINSERT INTO t VALUES (2, '<#tok_person> again')";
    EXPECT_EQ(engine.ExecuteSQL(script), 0);
    EXPECT_EQ(Values(), QStringList({"O'Brien", "O'Brien again"}));
    EXPECT_EQ(Token("tok_person"), "O'Brien");
    // Without a row there is no value to store, so the token is not even created empty.
    EXPECT_FALSE(HasToken("tok_none"));
    EXPECT_EQ(host.memo, "memo:1");
    // Each piece is logged as it runs, expanded (values escaped) and trimmed.
    EXPECT_EQ(host.log,
              QStringList({kStart, "INSERT INTO t VALUES (1, 'O\\'Brien')",
                           "select v AS tok_person, CONCAT('memo:', id) AS `cmd_Memo3->Text`, id AS "
                           "other FROM t",
                           "SELECT v AS tok_none FROM t WHERE id = 99",
                           "INSERT INTO t VALUES (2, 'O\\'Brien again')", kEnd}));
}

TEST_F(SqlScriptEngineTest, TokenValuesStayOneStringValue) {
    // Put in unescaped, the first quote would close the literal and the text after it would run as
    // SQL. The backslash, double quote, percent signs and line break must also reach the column as
    // data.
    const QString hostile = QString::fromUtf8("x'); DROP TEMPORARY TABLE t; -- \\ \" 100% ５０％\r\nnext");
    tokens.SetToken("tok_v", hostile);
    EXPECT_EQ(
        engine.ExecuteSQL("INSERT INTO t VALUES (1, '<#tok_v>')" + kSep + "SELECT v AS tok_back FROM t"), 0);
    // The fullwidth percent sign of a value comes out as "%", like the script's own.
    QString stored = hostile;
    stored.replace(QChar(0xFF05), u'%');
    EXPECT_EQ(Values(), QStringList{stored});
    EXPECT_EQ(Token("tok_back"), stored);
}

TEST_F(SqlScriptEngineTest, FortyHashesLeaveTenInTheNextPiece) {
    // The next piece starts with "##########": no select; the server reads it as a comment
    // line and runs the select that follows as a statement, whose rows are not read.
    const QString script = "INSERT INTO t VALUES (1, 'a')\n" + QString(40, u'#') +
                           "\nselect 2 AS tok_not_read\n" + kSep + "select 3 AS tok_read";
    EXPECT_EQ(engine.ExecuteSQL(script), 0);
    EXPECT_FALSE(HasToken("tok_not_read"));
    EXPECT_EQ(Token("tok_read"), "3");
    // Index 2 follows kStart and the insert. Trimming takes the line feed at the end of the piece
    // but leaves the one inside it.
    EXPECT_EQ(host.log.at(2), "##########\nselect 2 AS tok_not_read");
}

// These three pieces return rows but do not begin with "select", so their columns set no tokens.
// Their results must still be taken off the connection, because MySQL refuses a new statement
// while one is pending; the last piece would then fail.
TEST_F(SqlScriptEngineTest, StatementsThatReturnRowsDoNotBlockTheNextPiece) {
    const QString script = "SHOW TABLES" + kSep + "(SELECT 5 AS tok_five)" + kSep +
                           "WITH w AS (SELECT 6 AS x) SELECT x AS tok_six FROM w" + kSep +
                           "select 7 AS tok_seven";
    EXPECT_EQ(engine.ExecuteSQL(script), 0) << host.log.join("\n").toStdString();
    EXPECT_FALSE(HasToken("tok_five"));
    EXPECT_FALSE(HasToken("tok_six"));
    EXPECT_EQ(Token("tok_seven"), "7");
}

TEST_F(SqlScriptEngineTest, ExitAndNotexecPieces) {
    tokens.SetToken("tok_skip", "notexec_ INSERT INTO t VALUES (8, 'token skip')");
    // Pieces 1 and 4 run. Piece 2 is skipped although its prefix has other letter case, and piece
    // 3 gets its prefix only when the token is expanded. "EXIT;" ends the run before the last
    // insert.
    const QString script = "INSERT INTO t VALUES (1, 'a')" + kSep + "NotExec_ INSERT INTO t VALUES (2, 'b')" +
                           kSep + "<#tok_skip>" + kSep + "INSERT INTO t VALUES (3, 'c')" + kSep + "EXIT;" +
                           kSep + "INSERT INTO t VALUES (4, 'd')";
    EXPECT_EQ(engine.ExecuteSQL(script), 0);
    EXPECT_EQ(Values(), QStringList({"a", "c"}));
    EXPECT_EQ(host.log.last(), kEnd);
    // The exit piece is logged before it takes effect, and kEnd still follows it.
    EXPECT_EQ(host.log.at(host.log.size() - 2), "EXIT;");
}

// Whether a piece is a select or an exit is decided on its expanded text. Judged by the raw tags,
// tok_nine would not be read and the insert would run.
TEST_F(SqlScriptEngineTest, APieceMadeByATokenIsTestedAfterTheFirstExpansion) {
    tokens.SetToken("tok_query", "select 9 AS tok_nine");
    tokens.SetToken("tok_exit", "exit");
    EXPECT_EQ(
        engine.ExecuteSQL("<#tok_query>" + kSep + "<#tok_exit>" + kSep + "INSERT INTO t VALUES (1, 'a')"), 0);
    EXPECT_EQ(Token("tok_nine"), "9");
    EXPECT_TRUE(Values().isEmpty());
}

TEST_F(SqlScriptEngineTest, ATagInAValueIsExpandedOneLevelDeep) {
    tokens.SetToken("tok_outer", "<#tok_inner>");
    tokens.SetToken("tok_inner", "it's <#tok_deep>");
    tokens.SetToken("tok_deep", "never");
    // The first piece goes from <#tok_outer> to <#tok_inner> to "it's <#tok_deep>" and stops
    // there, so the innermost tag is stored as text. The quote that arrives with the inner value
    // has to be escaped as well. A missing token expands to nothing, which leaves '' in the second
    // insert.
    EXPECT_EQ(engine.ExecuteSQL("INSERT INTO t VALUES (1, '<#tok_outer>')" + kSep +
                                "INSERT INTO t VALUES (2, '<#tok_missing>')" + kSep + "<#tok_missing>"),
              0);
    EXPECT_EQ(Values(), QStringList({"it's <#tok_deep>", ""}));
    // A piece of missing tags only is logged empty and skipped.
    EXPECT_EQ(host.log.at(3), "");
}

TEST_F(SqlScriptEngineTest, PercentSignsReachTheServer) {
    // The server receives LIKE 'a\%', where the escaped percent sign matches a literal one, so the
    // comparison gives 1.
    EXPECT_EQ(
        engine.ExecuteSQL(QString::fromUtf8("select 'a%' LIKE 'a\\%' AS tok_like, '５０％' AS tok_wide")), 0);
    EXPECT_EQ(Token("tok_like"), "1");
    // Only the percent sign changes to its ASCII form; the fullwidth digits stay.
    EXPECT_EQ(Token("tok_wide"), QString::fromUtf8("５０%"));
}

TEST_F(SqlScriptEngineTest, AServerErrorInThePieceThreeOfFiveEndsTheRun) {
    const QString script = "INSERT INTO t VALUES (1, 'a')" + kSep + "INSERT INTO t VALUES (2, 'b')" + kSep +
                           "\r\n  INSERT INTO no_such_table VALUES (3)  \r\n" + kSep +
                           "INSERT INTO t VALUES (4, 'd')" + kSep + "INSERT INTO t VALUES (5, 'e')";
    EXPECT_EQ(engine.ExecuteSQL(script), 1);
    EXPECT_EQ(Values(), QStringList({"a", "b"}));
    // This local hides the fixture's connection of the same name. The database name is needed
    // because the server's message qualifies the table with it.
    const auto db = testsupport::ReadTestDatabaseSettings();
    ASSERT_TRUE(db);
    EXPECT_EQ(host.log.last(), "MySQL1->ExecuteSQL:Error Table '" + db->database +
                                   ".no_such_table' doesn't exist SQL=INSERT INTO no_such_table VALUES (3)");
    EXPECT_FALSE(host.log.contains(kEnd));
    // kStart, three pieces and the error line: pieces four and five are not even logged.
    EXPECT_EQ(host.log.size(), 5);
}

TEST_F(SqlScriptEngineTest, StopColumnsEndTheRunAtOnce) {
    struct Case {
        const char* stopColumn;
        // An SQL expression, pasted into the script as it stands, so string values carry their own
        // quotes.
        const char* value;
        bool stops;
    };
    // Only the text "false" in the Timer2 or Timer3 column stops a run. White space around it is
    // ignored, but letter case counts, and neither 0 nor the Timer4 column has this effect.
    for (const Case& c :
         {Case{"cmd_Timer2->Enabled", "'false'", true},
          Case{"cmd_Timer3->Enabled", "' \\r\\nfalse\\n '", true},
          Case{"cmd_Timer2->Enabled", "'False'", false}, Case{"cmd_Timer3->Enabled", "0", false},
          Case{"cmd_Timer4->Enabled", "'false'", false}}) {
        // Tokens and log outlive a run, so entries left by the previous case would spoil the exact
        // comparisons below.
        Lines().clear();
        host.log.clear();
        // The stop column stands between two token columns and a second row follows, so the tokens
        // show exactly where the run ended.
        const QString script = QStringLiteral("select 'x' AS tok_a, %1 AS `%2`, 'y' AS tok_b UNION ALL "
                                              "select 'x2', 'true', 'y2'")
                                   .arg(QLatin1String(c.value), QLatin1String(c.stopColumn)) +
                               kSep + "select 'z' AS tok_c";
        EXPECT_EQ(engine.ExecuteSQL(script), 0) << c.stopColumn << c.value;
        EXPECT_EQ(host.log.last(), kEnd);
        if (c.stops) {
            // Columns are handled from left to right: tok_a of row one is already stored, while
            // tok_b, row two and the next piece are never reached.
            EXPECT_EQ(Lines(), QStringList{"tok_a=x"}) << c.stopColumn << c.value;
        } else {
            EXPECT_EQ(Lines(), QStringList({"tok_a=x2", "tok_b=y2", "tok_c=z"})) << c.stopColumn << c.value;
        }
    }
}

TEST_F(SqlScriptEngineTest, TokenColumnsByName) {
    tokens.SetToken("tok_gone", "old");
    // "tok_" counts anywhere in a column name, but only in lower case. The two NULL rows act in
    // turn: tok_gone exists, so row one removes it and row two adds it empty; tok_new is added
    // empty by row one and removed by row two.
    const QString script = "select 1 AS tok_n, 'a' AS my_tok_x, 'b' AS TOK_caps, NULL AS tok_gone, NULL AS "
                           "tok_new UNION ALL select 2, 'a2', 'b2', NULL, NULL" +
                           kSep + "select v AS tok_none FROM t";
    EXPECT_EQ(engine.ExecuteSQL(script), 0);
    EXPECT_EQ(Token("tok_n"), "2");
    EXPECT_EQ(Token("my_tok_x"), "a2");
    EXPECT_FALSE(HasToken("TOK_caps"));
    // A NULL removes a token that exists and adds a missing one with an empty value.
    EXPECT_EQ(Lines(), QStringList({"tok_n=2", "my_tok_x=a2", "tok_gone="}));
}

TEST_F(SqlScriptEngineTest, TheMemoTakesTheLastRowsValue) {
    EXPECT_EQ(engine.ExecuteSQL("select ' one ' AS `cmd_Memo3->Text` UNION ALL select 'two\r\nlines'"), 0);
    EXPECT_EQ(host.memo, "two\r\nlines");
    // The memo is written once for each row, and each write replaces the one before.
    EXPECT_EQ(host.memoWrites, 2);
}

TEST_F(SqlScriptEngineTest, EmptyScriptsAndEmptyPieces) {
    // An empty script has no pieces, while one of white space alone is a single piece that is
    // logged as an empty line.
    EXPECT_EQ(engine.ExecuteSQL(""), 0);
    EXPECT_EQ(host.log, QStringList({kStart, kEnd}));
    host.log.clear();
    EXPECT_EQ(engine.ExecuteSQL(" \r\n\t\n"), 0);
    EXPECT_EQ(host.log, QStringList({kStart, "", kEnd}));
    host.log.clear();
    // A separator at the very start or end leaves an empty piece on its outer side; it is logged
    // and does no harm to the run.
    EXPECT_EQ(engine.ExecuteSQL(kSep + "select 1 AS tok_one" + kSep), 0);
    EXPECT_EQ(host.log, QStringList({kStart, "", "select 1 AS tok_one", "", kEnd}));
}

TEST_F(SqlScriptEngineTest, AClosedConnectionIsLoggedAndFails) {
    db.Close();
    EXPECT_EQ(engine.ExecuteSQL("select 1 AS tok_one"), 1);
    // The error is the whole log: this failure comes before kStart is written.
    EXPECT_EQ(host.log,
              QStringList{"MySQL1->ExecuteSQL:Error MySQL connection is not open SQL=select 1 AS tok_one"});
    EXPECT_FALSE(HasToken("tok_one"));
}

TEST_F(SqlScriptEngineTest, ARunNestedInAPumpSharesTheConnectionAndTokens) {
    bool nested = false;
    host.onPump = [&] {
        // Nested inside the first row's columns of the outer query.
        if (!nested && HasToken("tok_o")) {
            // Set before the nested call, because that run pumps too while tok_o still exists and
            // would otherwise start itself again.
            nested = true;
            EXPECT_EQ(
                engine.ExecuteSQL("INSERT INTO t VALUES (1, 'inner')" + kSep + "select 'n' AS tok_inner"), 0);
        }
    };
    // The nested statements use the connection while the outer rows are still being handled. The
    // outer select must carry on to its second row, and its next piece must see the token that the
    // nested run set.
    EXPECT_EQ(engine.ExecuteSQL("select 'o' AS tok_o, 'p' AS tok_p UNION ALL select 'o2', 'p2'" + kSep +
                                "select '<#tok_inner>' AS tok_seen"),
              0);
    EXPECT_TRUE(nested);
    EXPECT_EQ(Token("tok_p"), "p2");
    EXPECT_EQ(Token("tok_seen"), "n");
    EXPECT_EQ(Values(), QStringList{"inner"});
    EXPECT_EQ(host.log.count(kStart), 2);
    EXPECT_EQ(host.log.count(kEnd), 2);
}

TEST_F(SqlScriptEngineTest, AWindowClosedDuringAPumpStopsTheRun) {
    host.onPump = [&] {
        if (HasToken("tok_first"))
            host.released = true;
    };
    // The release is noticed after the first select has set its token, so the insert never starts
    // and the run counts as failed.
    EXPECT_EQ(engine.ExecuteSQL("select 1 AS tok_first" + kSep + "INSERT INTO t VALUES (1, 'a')"), 1);
    EXPECT_TRUE(Values().isEmpty());
    EXPECT_TRUE(host.log.last().startsWith("MySQL1->ExecuteSQL:Error ")) << host.log.last().toStdString();
}

TEST_F(SqlScriptEngineTest, ChatColumnsCallTheServiceOncePerRowInRowOrder) {
    chat.Answer(testsupport::ChatReply::Content(QStringLiteral("# Title\n<b>one</b>")));
    chat.Answer(testsupport::ChatReply::Content(QStringLiteral("two")));
    chat.Answer(testsupport::ChatReply::Content(QStringLiteral("three")));
    host.onPump = [&] {
        // Between the two rows the first call's answer is already a token.
        if (chat.Requests().size() == 1) {
            // The token holds a coded form of the answer: "#" becomes "||", "<" and ">" become
            // "[[" and "]]", and the line feed becomes a backslash and an n.
            EXPECT_EQ(tokens.GetToken("tok_ChatGPT_Response_content"), "|| Title\\n[[b]]one[[/b]]");
        }
    };
    // The stored answer goes back as a prompt through an SQL value: its "#", "<", ">" and
    // line feed arrive restored.
    const QString script = "select 'first' AS cmd_ChatGPT, 'a' AS tok_row UNION ALL select 'second', 'b'" +
                           kSep + "select '<#tok_ChatGPT_Response_content>' AS cmd_ChatGPT" + kSep +
                           "select 1 AS tok_after";
    // The old value must not show up in any prompt, since each answer overwrites the token.
    tokens.SetToken("tok_ChatGPT_Response_content", "unused");
    EXPECT_EQ(engine.ExecuteSQL(script), 0);
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 3u);
    QStringList prompts;
    for (const auto& request : requests)
        prompts << plat::json::ParseUtf8(request.body)->find(u"messages")->at(0).find(u"content")->text();
    // The third prompt is "two" because the second row's answer had replaced the first by the time
    // that piece was expanded.
    EXPECT_EQ(prompts, QStringList({"first", "second", "two"}));
    EXPECT_EQ(tokens.GetToken("tok_ChatGPT_Response_content"), "three");
    EXPECT_EQ(tokens.GetToken("tok_row"), "b");
    EXPECT_EQ(tokens.GetToken("tok_after"), "1");
}

TEST_F(SqlScriptEngineTest, AnAnswerWithMarkupSurvivesTheRoundTripThroughSql) {
    chat.Answer(testsupport::ChatReply::Content(QStringLiteral("# It's\n<b>x</b>")));
    // Only the first call has an answer queued; the second matters just for the prompt it sends.
    EXPECT_EQ(engine.ExecuteSQL("select 'q' AS cmd_ChatGPT" + kSep +
                                "select '<#tok_ChatGPT_Response_content>' AS cmd_ChatGPT"),
              0);
    const auto requests = chat.Requests();
    // An ASSERT, because requests[1] is read next.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(plat::json::ParseUtf8(requests[1].body)->find(u"messages")->at(0).find(u"content")->text(),
              QStringLiteral("# It's\n<b>x</b>"));
}

TEST_F(SqlScriptEngineTest, AFailedChatCallLetsTheScriptGoOn) {
    chat.Answer(testsupport::ChatReply::Error(500, "boom", "server_error", "server_error"));
    // Unlike a server error in SQL, a failed chat call is only logged: the next column, the next
    // piece and the result of 0 are unaffected.
    EXPECT_EQ(
        engine.ExecuteSQL("select 'q' AS cmd_ChatGPT, 'after' AS tok_after" + kSep + "select 2 AS tok_next"),
        0);
    EXPECT_EQ(tokens.GetToken("tok_after"), "after");
    EXPECT_EQ(tokens.GetToken("tok_next"), "2");
    EXPECT_TRUE(host.log.contains("ChatGPT1:Error0 HTTP/1.1 500 Internal Server Error SQL=q"));
    EXPECT_EQ(host.log.last(), kEnd);
}

TEST_F(SqlScriptEngineTest, CellsPassThroughTheSystemCodePage) {
    ScopedLocale locale;
    if (!locale.Activate(QStringLiteral("ja_JP"), QStringLiteral("EUC-JP")))
        GTEST_SKIP() << "cannot build an EUC-JP locale here";
    // The four escaped bytes are one emoji, which EUC-JP cannot represent; it is dropped from the
    // token while the characters around it survive.
    EXPECT_EQ(engine.ExecuteSQL(QString::fromUtf8("select '日本\xF0\x9F\x98\x80語' AS tok_jp")), 0);
    EXPECT_EQ(Token("tok_jp"), QString::fromUtf8("日本語"));
}

} // namespace

namespace {

// The bytes the process has taken from the allocator now.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

TEST_F(SqlScriptEngineTest, ALargeResultIsReadAsItsRowsArriveInBoundedMemory) {
    // 160 MB of rows; the run may take a small part of that at any time.
    constexpr int kRows = 160000;
    constexpr std::size_t kAllowedGrowth = std::size_t(24) << 20;
    const std::size_t before = HeapInUse();
    std::size_t peak = before;
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps % 512 == 0)
            peak = std::max(peak, HeapInUse());
    };
    EXPECT_EQ(
        engine.ExecuteSQL(
            QStringLiteral("select seq AS tok_last, REPEAT('x', 1000) AS v FROM seq_1_to_%1").arg(kRows)),
        0);
    EXPECT_EQ(Token("tok_last"), QString::number(kRows));
    EXPECT_LT(peak - before, kAllowedGrowth) << (peak - before) / 1024 << " KiB more at the peak";
}

TEST_F(SqlScriptEngineTest, AnErrorAmongTheRowsEndsTheRunLikeAFailingPiece) {
    const QString select = QStringLiteral(
        "select seq AS tok_n, IF(seq = 5000, (SELECT 1 UNION SELECT 2), seq) AS v FROM seq_1_to_10000");
    EXPECT_EQ(engine.ExecuteSQL(select + kSep + "INSERT INTO t VALUES (1, 'after')"), 1);
    EXPECT_EQ(
        host.log.last().toStdString(),
        ("MySQL1->ExecuteSQL:Error Subquery returns more than 1 row SQL=" + select + "\r\n").toStdString());
    // The rows before the failing one were read as they came.
    EXPECT_EQ(Token("tok_n"), "4999");
    EXPECT_TRUE(Values().isEmpty());
    EXPECT_EQ(engine.ExecuteSQL("select 'ready' AS tok_next"), 0);
    EXPECT_EQ(Token("tok_next"), "ready");
}

TEST_F(SqlScriptEngineTest, AStopColumnDropsTheRowsStillToComeAndTheConnectionGoesOn) {
    EXPECT_EQ(engine.ExecuteSQL("select seq AS tok_n, IF(seq = 3, 'false', 'true') AS `cmd_Timer2->Enabled`,"
                                " REPEAT('x', 1000) AS v FROM seq_1_to_100000" +
                                kSep + "select 'not run' AS tok_later"),
              0);
    EXPECT_EQ(Token("tok_n"), "3");
    EXPECT_FALSE(HasToken("tok_later"));
    EXPECT_EQ(engine.ExecuteSQL("INSERT INTO t VALUES (1, 'next')" + kSep + "select v AS tok_next FROM t"),
              0);
    EXPECT_EQ(Token("tok_next"), "next");
}

TEST_F(SqlScriptEngineTest, AStatementSentWhileRowsAreStillToComeFindsTheConnectionReady) {
    // The nested run comes at the first row; the outer one goes on with every later row.
    bool nested = false;
    host.onPump = [&] {
        if (!nested && HasToken("tok_n")) {
            nested = true;
            EXPECT_EQ(engine.ExecuteSQL("INSERT INTO t VALUES (1, 'inner')"), 0);
        }
    };
    EXPECT_EQ(engine.ExecuteSQL("select seq AS tok_n, REPEAT('x', 1000) AS v FROM seq_1_to_20000"), 0);
    EXPECT_TRUE(nested);
    EXPECT_EQ(Token("tok_n"), "20000");
    EXPECT_EQ(Values(), QStringList{"inner"});
}
