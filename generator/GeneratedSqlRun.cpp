/*
 * Runs the model's SQL under limits and a guard, and turns a stop by either into a result instead
 * of an exception. The limits and the progress check go onto the connection first, then the guard,
 * and then the whole text is executed in one call. When that call throws, the handler asks the
 * guard first and the kind of failure second; what neither explains is thrown on to the caller.
 */
#include "generator/GeneratedSqlRun.h"

#include "generator/GeneratedSqlGuard.h"
#include "platform/ini/ProfileFile.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/ui/Application.h"

#include <chrono>

using plat::sqlite::Failure;

namespace {

// Whole mebibytes, rounded down: the default database budget of 134217728 bytes gives 128.
QString Mebibytes(long long bytes) {
    return QString::number(bytes >> 20);
}

// Removes the progress check however the run ends.
struct ProgressCheckScope {
    plat::sqlite::Connection& connection;
    ~ProgressCheckScope() { connection.SetProgressCheck({}); }
};

} // namespace

int ReadGeneratorSqlTimeLimit(const plat::ProfileFile& ini) {
    const int defaultValue = GeneratedSqlBudget().timeLimitMs;
    const int value =
        ini.ReadInteger(QStringLiteral("Generator"), QStringLiteral("SqlTimeLimit"), defaultValue);
    // 0 and -1 both give the default of 5000; 1 is the smallest limit accepted.
    return value > 0 ? value : defaultValue;
}

GeneratedSqlResult RunGeneratedSql(plat::sqlite::Connection& connection, const QString& ownTable,
                                   const QString& sql, const GeneratedSqlBudget& budget) {
    // The caps are the program's: the model's SQL cannot change them (PRAGMA settings are refused).
    connection.SetLengthLimit(budget.lengthBytes);
    connection.SetMaxDatabaseSize(budget.databaseBytes);
    connection.SetTempStoreInMemory(true);
    const plat::sqlite::ScopedHeapLimit heap(budget.heapBytes);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budget.timeLimitMs);
    bool timedOut = false;
    bool terminated = false;
    connection.SetProgressCheck([&] {
        if (plat::TerminationRequested())
            terminated = true;
        else if (Clock::now() >= deadline)
            timedOut = true;
        return terminated || timedOut;
    });
    // Declared after the flags and the deadline, so it is destroyed before them: the check refers
    // to them and must be gone first.
    const ProgressCheckScope progressCheck{connection};

    GeneratedSqlGuard guard(connection, ownTable);
    GeneratedSqlResult result;
    try {
        connection.ExecSQL(sql);
        return result;
    } catch (const plat::sqlite::Error& e) {
        // Asked before the failure kind: a refused statement also arrives here as an engine error,
        // and the guard's text is the one to report.
        if (!guard.refusal().isEmpty()) {
            result.refusal = guard.refusal();
            return result;
        }
        switch (e.failure()) {
        case Failure::Interrupted:
            if (terminated) {
                result.terminated = true;
                return result;
            }
            // An interruption that neither flag accounts for is not the time limit's doing and
            // goes on to the caller.
            if (!timedOut)
                throw;
            result.refusal = QStringLiteral("実行時間の上限 %1 ミリ秒を超えました").arg(budget.timeLimitMs);
            return result;
        case Failure::DatabaseFull:
            result.refusal = QStringLiteral("データベースの大きさの上限 %1 MiB を超えました")
                                 .arg(Mebibytes(budget.databaseBytes));
            return result;
        case Failure::OutOfMemory:
            result.refusal =
                QStringLiteral("メモリの上限 %1 MiB を超えました").arg(Mebibytes(budget.heapBytes));
            return result;
        case Failure::TooBig:
            result.refusal =
                QStringLiteral("値の大きさの上限 %1 MiB を超えました").arg(Mebibytes(budget.lengthBytes));
            return result;
        case Failure::NulInText:
            result.refusal = QStringLiteral("SQL に NUL 文字は使用できません");
            return result;
        case Failure::Other:
            throw;
        }
        throw;
    }
}
