// Statements, queries and escaping on the test server.
#include "platform/mysql/MySqlConnection.h"
#include "platform/text/Exception.h"
#include "tests/support/core/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fixture and so its own connection, which keeps a changed sql_mode or a
// closed connection from affecting the next test.
class MySqlStatementTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(testsupport::OpenTestDatabase(db_)); }

    // The first column of the first row.
    QString Scalar(const QString& sql) {
        // The marker tells a result without rows from a first column that is empty.
        plat::MySqlResult r = db_.Query(sql);
        return r.Next() ? r.Value(0) : QStringLiteral("<no row>");
    }

    plat::MySqlConnection db_;
};

TEST_F(MySqlStatementTest, QueryReadsLabelsValuesAndNulls) {
    // The column labels come from the first SELECT. Column b is NULL in the first row and c in the
    // second, so the null state must follow the current row.
    plat::MySqlResult r = db_.Query("SELECT 1 AS `tok_a`, NULL AS b, '' AS `cmd_Memo3->Text`, '日本' AS c "
                                    "UNION ALL SELECT 2, 'x', 'y', NULL");
    EXPECT_EQ(r.ColumnNames(), QStringList({"tok_a", "b", "cmd_Memo3->Text", "c"}));
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value(0), "1");
    EXPECT_TRUE(r.IsNull(1));
    // NULL reads as an empty string, just as column 2's real empty string does; IsNull is what
    // tells them apart.
    EXPECT_EQ(r.Value(1), "");
    EXPECT_FALSE(r.IsNull(2));
    EXPECT_EQ(r.Value(3), QString::fromUtf8("日本"));
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value(1), "x");
    EXPECT_TRUE(r.IsNull(3));
    EXPECT_FALSE(r.Next());
    // Asking again after the end must still give false.
    EXPECT_FALSE(r.Next());
}

TEST_F(MySqlStatementTest, ResultsOfStatementsRunAsCommandsAreDrained) {
    // Each of these returns rows; leaving them unread would put the connection out of sync.
    for (const char* sql : {"SHOW VARIABLES LIKE 'version%'", "(SELECT 1) UNION (SELECT 2)",
                            "WITH t AS (SELECT 5 AS v) SELECT v FROM t", "SELECT 1"}) {
        ASSERT_NO_THROW(db_.Execute(sql)) << sql;
        // The follow-up query is the real check: it would fail if rows of the previous statement
        // were still waiting on the connection.
        EXPECT_EQ(Scalar("SELECT 42"), "42") << sql;
    }
    // A procedure's several result sets, too.
    db_.Execute("CREATE OR REPLACE PROCEDURE two_sets() BEGIN SELECT 1; SELECT 2; END");
    ASSERT_NO_THROW(db_.Execute("CALL two_sets()"));
    EXPECT_EQ(Scalar("SELECT 43"), "43");
    // Query hands back the first of the two sets. It is read only after another query has run, so
    // its rows must already be held on the client and the second set cleared away.
    plat::MySqlResult first = db_.Query("CALL two_sets()");
    EXPECT_EQ(Scalar("SELECT 44"), "44");
    ASSERT_TRUE(first.Next());
    EXPECT_EQ(first.Value(0), "1");
    db_.Execute("DROP PROCEDURE two_sets");
}

TEST_F(MySqlStatementTest, AStreamedResultGoesOnFromItsRowsReadAheadWhenTheConnectionIsNeeded) {
    plat::MySqlResult r = db_.Stream("SELECT seq, IF(seq = 2, NULL, '日本') AS c FROM seq_1_to_3");
    EXPECT_EQ(r.ColumnNames(), QStringList({"seq", "c"}));
    ASSERT_TRUE(r.Next());
    // Another statement while rows are still to come: the current row and the rest stay.
    EXPECT_EQ(Scalar("SELECT 42"), "42");
    EXPECT_EQ(r.Value(0), "1");
    EXPECT_EQ(r.Value(1), QString::fromUtf8("日本"));
    ASSERT_TRUE(r.Next());
    EXPECT_TRUE(r.IsNull(1));
    // Moved while it holds the connection: the connection asks the new owner.
    plat::MySqlResult moved = db_.Stream("SELECT seq FROM seq_1_to_3");
    ASSERT_TRUE(moved.Next());
    plat::MySqlResult owner = std::move(moved);
    db_.Close();
    EXPECT_EQ(owner.Value(0), "1");
    ASSERT_TRUE(owner.Next());
    EXPECT_EQ(owner.Value(0), "2");
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value(0), "3");
    EXPECT_FALSE(r.Next());
}

TEST_F(MySqlStatementTest, AStreamedResultLeftUnreadLeavesTheConnectionReady) {
    {
        plat::MySqlResult r = db_.Stream("SELECT seq FROM seq_1_to_100000");
        ASSERT_TRUE(r.Next());
    }
    EXPECT_EQ(Scalar("SELECT 43"), "43");
    plat::MySqlResult none = db_.Stream("SELECT 7 INTO @v");
    EXPECT_EQ(none.ColumnCount(), 0);
    EXPECT_FALSE(none.Next());
    EXPECT_EQ(Scalar("SELECT @v"), "7");
}

TEST_F(MySqlStatementTest, AQueryWithoutResultSetHasNoColumns) {
    // The statement succeeds but returns no result set, which must not be taken for an error. The
    // variable lives in the session, so the next query can read it.
    plat::MySqlResult r = db_.Query("SELECT 7 INTO @v");
    EXPECT_EQ(r.ColumnCount(), 0);
    EXPECT_FALSE(r.Next());
    EXPECT_EQ(Scalar("SELECT @v"), "7");
}

TEST_F(MySqlStatementTest, ServerErrorsThrowTheServersMessage) {
    try {
        db_.Execute("INSERT INTO no_such_table_x VALUES (1)");
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_TRUE(e.message().contains("no_such_table_x")) << e.what();
    }
    EXPECT_THROW(db_.Query("SELEC 1"), plat::Exception);
    // Only one statement per call: a second one is a syntax error, not a second statement.
    EXPECT_THROW(db_.Execute("SELECT 1; SELECT 2"), plat::Exception);
    // One connection has now been through three errors and must still answer.
    EXPECT_EQ(Scalar("SELECT 'still usable'"), "still usable");
}

TEST_F(MySqlStatementTest, EscapedTextStaysOneStringLiteral) {
    // The zero character is appended separately because it would end the C string early. The text
    // mixes quotes, backslashes, line ends and multi-byte characters.
    const QString nasty =
        QString::fromUtf8("O'Brien \\' \" \\\\ %_ ') OR 1=1 -- \r\n\x1a 日本 ") + QChar(0) + "end";
    // In the second mode a backslash is an ordinary character, so a quote escaped as \' would end
    // the literal. Escape must therefore suit the session's current mode for the text to come back
    // unchanged in both.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        db_.Execute(QStringLiteral("SET SESSION sql_mode='%1'").arg(QLatin1String(mode)));
        EXPECT_EQ(Scalar("SELECT '" + db_.Escape(nasty) + "'"), nasty) << mode;
        EXPECT_EQ(Scalar("SELECT '" + db_.Escape("") + "'"), "") << mode;
    }
}

TEST_F(MySqlStatementTest, AClosedConnectionThrows) {
    db_.Close();
    EXPECT_THROW(db_.Execute("SELECT 1"), plat::Exception);
    EXPECT_THROW(db_.Query("SELECT 1"), plat::Exception);
    // Escape needs an open connection too, although it only produces text.
    EXPECT_THROW(db_.Escape("x"), plat::Exception);
}

} // namespace
