// The model's answer to the page generator and the run of its SQL under the guard and a budget.
// The input is the answer text; its SQL runs twice on one database, the second time on the
// database the first run handed back. Whatever the SQL, each run ends (a hang is libFuzzer's
// time-out), it fails only with the layer's exception, the database holds nothing but the run's
// own table and stays under its size cap, a refused or ended run leaves the database's bytes as
// they were, and the heap limit is the one set before.
#include "generator/GeneratedSqlRun.h"
#include "generator/PageRequestText.h"
#include "platform/json/Json.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Exception.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sqlite3.h>

namespace {

long long Count(plat::sqlite::Connection& db, const QString& sql) {
    plat::sqlite::Statement q(db, sql);
    FUZZ_CHECK(q.Step());
    return q.ColumnInt(QStringLiteral("n"));
}

QByteArray Bytes(plat::sqlite::Connection& db) {
    const plat::sqlite::DatabaseImage image = db.Image();
    return QByteArray(image.data(), qsizetype(image.size()));
}

void CheckDatabase(plat::sqlite::Connection& db, const GeneratedSqlBudget& budget) {
    FUZZ_CHECK(
        Count(db, QStringLiteral("SELECT count(*) AS n FROM sqlite_schema WHERE lower(tbl_name) NOT IN "
                                 "('wdb_item', 'sqlite_sequence')")) == 0);
    FUZZ_CHECK(Count(db, QStringLiteral(
                             "SELECT count(*) AS n FROM pragma_database_list WHERE name <> 'main'")) == 0);
    FUZZ_CHECK(Count(db, QStringLiteral("SELECT page_count * page_size AS n FROM pragma_page_count, "
                                        "pragma_page_size")) <= budget.databaseBytes);
}

void RunOnce(plat::sqlite::Connection& db, const QString& sql, const GeneratedSqlBudget& budget) {
    const QByteArray before = Bytes(db);
    try {
        const GeneratedSqlResult result = RunGeneratedSql(db, QStringLiteral("wdb_item"), sql, budget);
        FUZZ_CHECK(!result.terminated);
        if (!result.refusal.isEmpty())
            FUZZ_CHECK(Bytes(db) == before);
    } catch (const plat::Exception&) {
        // An error of the engine: the run shows it.
    }
    CheckDatabase(db, budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // The page generation takes only an answer that is one JSON object.
    if (const auto parsed = plat::json::Parse(answer); !parsed || !parsed->isObject())
        return 0;
    const QString sql = ReadReplyField(answer, QStringLiteral("sql"));

    // A small budget, so that each input ends soon.
    GeneratedSqlBudget budget;
    budget.timeLimitMs = 200;
    budget.databaseBytes = 4 << 20;
    budget.heapBytes = 64 << 20;
    budget.lengthBytes = 1 << 20;
    const long long heapLimitBefore = sqlite3_hard_heap_limit64(-1);

    plat::sqlite::Connection db;
    db.SetDefensive(true);
    RunOnce(db, sql, budget);
    RunOnce(db, sql, budget);
    FUZZ_CHECK(sqlite3_hard_heap_limit64(-1) == heapLimitBefore);
    return 0;
}
