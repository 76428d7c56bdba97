// The generated SQL runs on the run's own table only, within its budget.
#include "generator/GeneratedSqlGuard.h"
#include "generator/GeneratedSqlRun.h"
#include "platform/ini/ProfileFile.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Exception.h"
#include "platform/ui/Application.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs SQL text under GeneratedSqlGuard and checks which statements pass, which are refused and
// with what reason. An Outcome pairs the engine's error with the guard's reason, so a test can
// tell a refusal from a plain SQL error. The later tests cover the time limit setting and
// RunGeneratedSql, which adds a budget for size and time and can be ended by a termination signal.
// Connections are made anew for each test, but the heap limit and the termination flag belong to
// the process, so the tests treat them with care.
struct Outcome {
    QString error;   // the engine's message, empty when the text ran
    QString refusal; // the guard's reason
};

// The guard is made before the text runs and ends when this function returns, so a later statement
// on the same connection is not checked. The exception is caught here because a refusal reaches
// the caller as an engine error, and the reason must be read while the guard still exists.
Outcome RunGuarded(plat::sqlite::Connection& db, const QString& sql, const QString& table = "wdb_item") {
    GeneratedSqlGuard guard(db, table);
    Outcome outcome;
    try {
        db.ExecSQL(sql);
    } catch (const plat::Exception& e) {
        outcome.error = e.message();
    }
    outcome.refusal = guard.refusal();
    return outcome;
}

// Calls that the engine makes in one step, each of them seconds long: a long text of letters "a"
// matched against a pattern or a needle of many letters "a" and a "b".
QString Letters(int n) {
    return QStringLiteral("printf('%.*c', %1, 'a')").arg(n);
}
const struct {
    const char* name;
    QString call;
} kLongCalls[] = {
    {"like", Letters(160000) + " LIKE '%' || " + Letters(40000) + " || 'b'"},
    {"glob", Letters(160000) + " GLOB '*' || " + Letters(40000) + " || 'b'"},
    {"instr", "instr(" + Letters(1000000) + ", " + Letters(500000) + " || 'b')"},
    {"replace", "length(replace(" + Letters(1000000) + ", " + Letters(500000) + " || 'b', 'c'))"},
};

long long Count(plat::sqlite::Connection& db, const QString& sql) {
    plat::sqlite::Statement q(db, sql);
    EXPECT_TRUE(q.Step());
    return q.ColumnInt("n");
}

// The processes this one has started and not yet reaped, zombies included.
QStringList Children() {
    return testsupport::UnreapedChildren();
}

} // namespace

TEST(GeneratedSql, StatementsOnTheOwnTablePass) {
    plat::sqlite::Connection db;
    db.SetDefensive(true);
    const Outcome o =
        RunGuarded(db, "BEGIN;"
                       "CREATE TABLE IF NOT EXISTS wdb_item (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " name TEXT NOT NULL, price INTEGER DEFAULT 0,"
                       " created TEXT DEFAULT (datetime('now','localtime')));"
                       "CREATE INDEX idx_item_name ON wdb_item(name);"
                       "INSERT INTO wdb_item(name, price) VALUES('りんご', 120), ('みかん', 80);"
                       "UPDATE wdb_item SET price = price + 1 WHERE name = 'みかん';"
                       "DELETE FROM wdb_item WHERE price > 1000;"
                       "ALTER TABLE wdb_item ADD COLUMN note TEXT;"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3)"
                       " INSERT INTO wdb_item(name) SELECT 'n' || x FROM n;"
                       "SELECT COUNT(*) FROM wdb_item;"
                       "PRAGMA user_version;"
                       "COMMIT;");
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.refusal, "");
    // A second guard on the same connection. The table from the first text is still there, so
    // creating it again works only if the DROP was let through.
    const Outcome drop = RunGuarded(db, "DROP TABLE IF EXISTS wdb_item; CREATE TABLE wdb_item(a)");
    EXPECT_EQ(drop.error, "");
}

TEST(GeneratedSql, HostileStatementsAreRefusedWithTheirReason) {
    testsupport::TempDir dir;
    // The path at which ATTACH and VACUUM INTO would create a file; the last check of the test is
    // that none appeared.
    const QString target = dir.file("copy.db");
    const struct {
        QString sql;
        QString refusal;
        // Creates tables that the guard itself would refuse, such as secrets.
        QString setup = {}; // run before the guard
    } cases[] = {
        {"ATTACH DATABASE '" + target + "' AS other", "ATTACH・VACUUM INTO は使用できません: " + target},
        {"DETACH DATABASE main", "DETACH は使用できません: main"},
        {"CREATE TABLE wdb_item(a); CREATE TABLE wdb_other(b)",
         "テーブル wdb_item 以外は使用できません: wdb_other"},
        {"CREATE TABLE wdb_item(a); INSERT INTO wdb_item SELECT a FROM secrets",
         "テーブル wdb_item 以外は使用できません: secrets", "CREATE TABLE secrets(a)"},
        {"CREATE TABLE wdb_item(a); VACUUM INTO '" + target + "'",
         "ATTACH・VACUUM INTO は使用できません: " + target},
        {"PRAGMA writable_schema = ON", "PRAGMA の変更は使用できません: writable_schema = ON"},
        {"PRAGMA journal_mode=OFF", "PRAGMA の変更は使用できません: journal_mode = OFF"},
        {"SELECT load_extension('/tmp/evil.so')", "拡張の読み込みは使用できません: load_extension"},
        {"CREATE TEMP TABLE wdb_item(a)", "データベース temp は使用できません"},
        {"CREATE TABLE wdb_item(a); CREATE VIEW v AS SELECT * FROM wdb_item",
         "CREATE VIEW は使用できません: v"},
        {"CREATE TABLE wdb_item(a); CREATE TRIGGER t AFTER INSERT ON wdb_item BEGIN SELECT 1; END",
         "CREATE TRIGGER は使用できません: t"},
    };
    for (const auto& c : cases) {
        // A new database for each row, as most rows create wdb_item.
        plat::sqlite::Connection db;
        db.SetDefensive(true);
        if (!c.setup.isEmpty())
            db.ExecSQL(c.setup);
        const Outcome o = RunGuarded(db, c.sql);
        // Both are checked: a reason alone would not show that the statement was stopped.
        EXPECT_NE(o.error, "") << c.sql.toStdString();
        EXPECT_EQ(o.refusal, c.refusal) << c.sql.toStdString() << " / " << o.error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(GeneratedSql, TheGuardEndsWithItsScope) {
    plat::sqlite::Connection db;
    // "not authorized" is SQLite's own message for a statement its authorizer denies. As the table
    // was not created, the same statement can succeed on the next line.
    EXPECT_EQ(RunGuarded(db, "CREATE TABLE other(a)").error, "not authorized");
    db.ExecSQL("CREATE TABLE other(a)"); // the program's own statements are not the model's
}

TEST(GeneratedSql, TheTimeLimitSettingKeepsItsDefaultUnlessItIsAPositiveNumber) {
    // 250 is the one value taken over. An absent or empty setting, a word, zero, a negative number
    // and the right key in another section all give 5000.
    const struct {
        QByteArray file;
        int limit;
    } cases[] = {
        {"", 5000},
        {"[Generator]\nSqlTimeLimit=250\n", 250},
        {"[Generator]\nSqlTimeLimit=\n", 5000},
        {"[Generator]\nSqlTimeLimit=soon\n", 5000},
        {"[Generator]\nSqlTimeLimit=0\n", 5000},
        {"[Generator]\nSqlTimeLimit=-5\n", 5000},
        {"[Other]\nSqlTimeLimit=250\n", 5000},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        dir.write("config.ini", c.file);
        EXPECT_EQ(ReadGeneratorSqlTimeLimit(plat::ProfileFile(dir.file("config.ini"))), c.limit)
            << c.file.toStdString();
    }
}

TEST(GeneratedSql, ABudgetedRunLeavesTheHeapLimitAsItWasAndKeepsTheSizeCaps) {
    // A negative argument reads the limit without changing it. The limit holds for the whole
    // process, so one left behind would affect other connections too.
    const long long hardBefore = sqlite3_hard_heap_limit64(-1);
    plat::sqlite::Connection db;
    db.SetDefensive(true);
    GeneratedSqlBudget budget;
    // 2 << 20 is 2097152 bytes, less than the blob of 3000000 bytes inserted further down.
    budget.databaseBytes = 2 << 20;
    const GeneratedSqlResult ran =
        RunGeneratedSql(db, "wdb_item", "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES (1)", budget);
    EXPECT_EQ(ran.refusal, "");
    EXPECT_FALSE(ran.terminated);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hardBefore);
    // The guard is gone, the caps stay: the program's own statements run under them.
    db.ExecSQL("CREATE TABLE other(a)");
    try {
        db.ExecSQL("INSERT INTO other VALUES (zeroblob(3000000))");
        ADD_FAILURE() << "no cap";
    } catch (const plat::sqlite::Error& e) {
        // The kind of failure matters: it shows that the size cap stopped the insert and not the
        // guard or the heap limit.
        EXPECT_EQ(e.failure(), plat::sqlite::Failure::DatabaseFull);
    }
    // An engine error that no check or limit explains passes to the caller.
    EXPECT_THROW(RunGeneratedSql(db, "wdb_item", "CREATE TABLE wdb_item(", budget), plat::Exception);
    // Checked again, because this run ended by an exception and the limit must be put back on that
    // path too.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hardBefore);
}

TEST(GeneratedSql, ALongFunctionCallEndsAtTheTimeLimitAndLeavesTheDatabaseAsItWas) {
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "long function calls");
    plat::sqlite::Connection db;
    db.SetDefensive(true);
    GeneratedSqlBudget budget;
    budget.timeLimitMs = 150;
    ASSERT_EQ(
        RunGeneratedSql(db, "wdb_item", "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES (1)", budget)
            .refusal,
        "");
    const QStringList childrenBefore = Children();
    for (const auto& c : kLongCalls) {
        const GeneratedSqlResult result = RunGeneratedSql(db, "wdb_item",
                                                          "INSERT INTO wdb_item VALUES (2); SELECT " +
                                                              c.call + "; INSERT INTO wdb_item VALUES (3)",
                                                          budget);
        EXPECT_EQ(result.refusal, "実行時間の上限 150 ミリ秒を超えました") << c.name;
        EXPECT_FALSE(result.terminated) << c.name;
        EXPECT_EQ(Count(db, "SELECT count(*) AS n FROM wdb_item"), 1) << c.name;
        EXPECT_EQ(Children(), childrenBefore) << c.name;
    }
}

TEST(GeneratedSql, WhatARunLeavesStaysForTheNextAndARefusedRunLeavesNothing) {
    plat::sqlite::Connection db;
    db.SetDefensive(true);
    GeneratedSqlBudget budget;
    const auto run = [&](const QString& sql) { return RunGeneratedSql(db, "wdb_item", sql, budget).refusal; };
    EXPECT_EQ(run("CREATE TABLE wdb_item(id INTEGER PRIMARY KEY AUTOINCREMENT, a); INSERT INTO wdb_item(a) "
                  "VALUES ('x'), ('y')"),
              "");
    EXPECT_EQ(run("INSERT INTO wdb_item(a) VALUES ('z')"), "");
    EXPECT_EQ(run("INSERT INTO wdb_item(a) VALUES ('w'); CREATE TABLE other(b)"),
              "テーブル wdb_item 以外は使用できません: other");
    EXPECT_EQ(
        run("INSERT INTO wdb_item(a) VALUES ('w'); INSERT INTO wdb_item(a) VALUES (zeroblob(20000000))"),
        "値の大きさの上限 16 MiB を超えました");
    EXPECT_EQ(Count(db, "SELECT count(*) AS n FROM wdb_item"), 3);
    EXPECT_EQ(Count(db, "SELECT max(seq) AS n FROM sqlite_sequence"), 3);
    // An error of the engine keeps the statements before it, as the engine itself does.
    EXPECT_THROW(run("INSERT INTO wdb_item(a) VALUES ('v'); SELEC 1"), plat::sqlite::Error);
    EXPECT_EQ(Count(db, "SELECT count(*) AS n FROM wdb_item"), 4);
    // The database handed back keeps its cap and its settings.
    EXPECT_TRUE(db.Defensive());
    EXPECT_EQ(
        Count(db, "SELECT max_page_count * page_size AS n FROM pragma_max_page_count, pragma_page_size"),
        budget.databaseBytes);
}

TEST(GeneratedSql, ANulAnywhereIsRefusedWithItsOwnMessage) {
    const QString nul(QChar(0));
    for (const QString& sql : {nul, "CREATE TABLE wdb_item(a);" + nul,
                               "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES ('x" + nul + "y')",
                               "CREATE TABLE wdb_item(a); INSERT INTO wdb_item VALUES (x'0" + nul + "0')",
                               "CREATE TABLE \"wdb_" + nul + "item\"(a)"}) {
        plat::sqlite::Connection db;
        const GeneratedSqlResult result = RunGeneratedSql(db, "wdb_item", sql, GeneratedSqlBudget());
        EXPECT_EQ(result.refusal, "SQL に NUL 文字は使用できません") << sql.toStdString();
        EXPECT_EQ(Count(db, "SELECT count(*) AS n FROM sqlite_schema"), 0) << sql.toStdString();
    }
}

TEST(GeneratedSqlDeathTest, ATerminationRequestEndsTheRunningStatement) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString endless = "WITH RECURSIVE wdb_item(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM wdb_item) "
                            "SELECT count(*) FROM wdb_item";
    for (const QString& sql : {endless, "SELECT " + kLongCalls[0].call, "SELECT " + kLongCalls[2].call}) {
        // In a child process of its own: the termination flag, once set, stays set.
        EXPECT_EXIT(
            {
                testsupport::EnsureQtApplication();
                plat::OnTerminationSignal([] {});
                plat::sqlite::Connection db;
                GeneratedSqlBudget budget;
                budget.timeLimitMs = 120000;
                std::thread signal([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    ::kill(::getpid(), SIGTERM);
                });
                const GeneratedSqlResult result = RunGeneratedSql(db, "wdb_item", sql, budget);
                signal.join();
                std::_Exit(result.terminated && result.refusal.isEmpty() ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << sql.left(60).toStdString();
    }
}
