// The cost of running the model's SQL in a child process, and how long a long call of the engine
// takes to be ended, each at two sizes:
//   - a run of one small INSERT on a database of 1 MiB and of 64 MiB (the fork, the answer with
//     the database's bytes, the restore);
//   - LIKE and instr() on texts of two lengths: the call alone on the connection (its own time,
//     quadratic in the length) and under a budget of 200 ms (the time until the run is ended).
//   ninja -C build generated_sql && build/bench/generated_sql
#include "generator/GeneratedSqlRun.h"
#include "platform/sqlite/SqliteConnection.h"

#include <chrono>
#include <cstdio>

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString Letters(int n) {
    return QStringLiteral("printf('%.*c', %1, 'a')").arg(n);
}

void RunOnDatabase(int mebibytes) {
    plat::sqlite::Connection db;
    db.ExecSQL("CREATE TABLE wdb_item(a); WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
               "WHERE x < " +
               QString::number(mebibytes * 16) + ") INSERT INTO wdb_item SELECT randomblob(65000) FROM n");
    const GeneratedSqlBudget budget;
    constexpr int kRuns = 5;
    const double s = Seconds([&] {
        for (int i = 0; i < kRuns; ++i)
            RunGeneratedSql(db, "wdb_item", "INSERT INTO wdb_item VALUES (1)", budget);
    });
    std::printf("run of one INSERT on %3d MiB: %7.1f ms\n", mebibytes, 1000 * s / kRuns);
}

void LongCall(const char* name, const QString& call) {
    plat::sqlite::Connection db;
    const double alone = Seconds([&] { db.ExecSQL("SELECT " + call); });
    GeneratedSqlBudget budget;
    budget.timeLimitMs = 200;
    QString refusal;
    const double ended =
        Seconds([&] { refusal = RunGeneratedSql(db, "wdb_item", "SELECT " + call, budget).refusal; });
    std::printf("%-24s alone %7.2f s, under 200 ms: %5.0f ms (%s)\n", name, alone, 1000 * ended,
                refusal.isEmpty() ? "ran" : "refused");
}

} // namespace

int main() {
    RunOnDatabase(1);
    RunOnDatabase(64);
    LongCall("LIKE, 80000 letters", Letters(80000) + " LIKE '%' || " + Letters(40000) + " || 'b'");
    LongCall("LIKE, 160000 letters", Letters(160000) + " LIKE '%' || " + Letters(40000) + " || 'b'");
    LongCall("instr, 500000 letters", "instr(" + Letters(500000) + ", " + Letters(250000) + " || 'b')");
    LongCall("instr, 1000000 letters", "instr(" + Letters(1000000) + ", " + Letters(500000) + " || 'b')");
    return 0;
}
