// The table-name rule, the existence test and the key filter of the table-name field.
#include "generator/TableChecks.h"
#include "platform/sqlite/SqliteConnection.h"

#include <gtest/gtest.h>

// The ends are trimmed before the test, so "  project\t" passes as "project" while "   " becomes
// empty and fails. What is left must be lower-case ASCII letters only: digits, underscores, inner
// spaces, accented letters and full-width letters are all refused.
TEST(TableChecks, NameRuleOnTheTrimmedText) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"project", true},         {"  project\t", true}, {"Project", false}, {"sales_data", false},
        {"item2", false},          {"two words", false},  {"", false},        {"   ", false},
        {"ｐｒｏｊｅｃｔ", false}, {"projé", false},      {"a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTableName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(TableChecks, ExistenceIsAnExactTableNameInTheConnectionsOwnDatabase) {
    plat::sqlite::Connection db;
    EXPECT_FALSE(SQLiteTableExists(db, "wdb_project"));
    db.ExecSQL("CREATE TABLE wdb_project(id INTEGER); CREATE VIEW wdb_view AS SELECT 1");
    EXPECT_TRUE(SQLiteTableExists(db, "wdb_project"));
    EXPECT_FALSE(SQLiteTableExists(db, "wdb_Project"));
    EXPECT_FALSE(SQLiteTableExists(db, "wdb_view"));
    // The quotes must count as part of the name. Spliced into the SQL text, the OR would hold for
    // every row and the answer would be true.
    EXPECT_FALSE(SQLiteTableExists(db, "wdb_project' OR '1'='1"));

    plat::sqlite::Connection restarted; // a new program run starts empty
    EXPECT_FALSE(SQLiteTableExists(restarted, "wdb_project"));
}

TEST(TableChecks, KeyFilterLetsOnlyLowerCaseLettersAndBackspaceThrough) {
    const struct {
        char16_t key;
        bool passes;
    } cases[] = {{u'a', true},  {u'z', true},  {8, true},   {u'A', false},  {u'1', false},
                 {u'_', false}, {u' ', false}, {13, false}, {u'ａ', false}, {u'é', false}};
    for (const auto& c : cases) {
        QChar key(c.key);
        TableNameKeyPress(key);
        // The key is changed in place: one that may not pass becomes 0, and one that may keeps its
        // code.
        EXPECT_EQ(key, c.passes ? QChar(c.key) : QChar(0)) << int(c.key);
    }
}
