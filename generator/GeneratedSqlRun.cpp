#include "generator/GeneratedSqlRun.h"

#include "generator/GeneratedSqlGuard.h"
#include "platform/ini/ProfileFile.h"
#include "platform/process/ForkedCall.h"
#include "platform/process/Termination.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Exception.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using plat::sqlite::Failure;

namespace {

// How the run ended in the child process, as its answer tells it.
enum class Outcome : qint32 {
    Ran,         // the database follows
    Refused,     // the guard's reason follows
    Limit,       // a size or memory limit, or a NUL: the failure follows
    EngineError, // the engine's message follows, then the database
};

struct ChildRun {
    Outcome outcome = Outcome::Ran;
    Failure failure = Failure::Other;
    QString text;
};

// Room for the answer's head and texts besides the database.
constexpr qint64 kAnswerRoom = 1 << 20;

// Whole mebibytes, rounded down: the default database budget of 134217728 bytes gives 128.
QString Mebibytes(long long bytes) {
    return QString::number(bytes >> 20);
}

QString LimitRefusal(Failure failure, const GeneratedSqlBudget& budget) {
    switch (failure) {
    case Failure::DatabaseFull:
        return QStringLiteral("データベースの大きさの上限 %1 MiB を超えました")
            .arg(Mebibytes(budget.databaseBytes));
    case Failure::OutOfMemory:
        return QStringLiteral("メモリの上限 %1 MiB を超えました").arg(Mebibytes(budget.heapBytes));
    case Failure::TooBig:
        return QStringLiteral("値の大きさの上限 %1 MiB を超えました").arg(Mebibytes(budget.lengthBytes));
    case Failure::NulInText:
        return QStringLiteral("SQL に NUL 文字は使用できません");
    case Failure::Interrupted:
    case Failure::Other:
        break;
    }
    return {};
}

// The text on the connection under the guard and the heap limit (in the child process).
ChildRun ExecuteGuarded(plat::sqlite::Connection& connection, const QString& ownTable, const QString& sql,
                        const GeneratedSqlBudget& budget) {
    const plat::sqlite::ScopedHeapLimit heap(budget.heapBytes);
    GeneratedSqlGuard guard(connection, ownTable);
    try {
        connection.ExecSQL(sql);
        return {};
    } catch (const plat::sqlite::Error& e) {
        if (!guard.refusal().isEmpty())
            return {Outcome::Refused, e.failure(), guard.refusal()};
        if (!LimitRefusal(e.failure(), budget).isEmpty())
            return {Outcome::Limit, e.failure(), {}};
        return {Outcome::EngineError, e.failure(), e.message()};
    }
}

// A transaction the text left open ends committed, as the connection saw its changes; one that
// cannot commit is rolled back and its error is the run's.
void EndOpenTransaction(plat::sqlite::Connection& connection, ChildRun& run) {
    if (!connection.InTransaction())
        return;
    try {
        connection.ExecSQL(QStringLiteral("COMMIT"));
    } catch (const plat::sqlite::Error& e) {
        if (connection.InTransaction())
            connection.ExecSQL(QStringLiteral("ROLLBACK"));
        run = {Outcome::EngineError, e.failure(), e.message()};
    }
}

// The answer's head: the outcome, the failure, the text's length, the database's length (-1 when
// the run's changes are dropped), then the text in UTF-8 and the database's bytes. Both ends are
// this program on this machine: the numbers are in its own byte order.
struct AnswerHead {
    qint32 outcome = 0;
    qint32 failure = 0;
    qint64 textBytes = 0;
    qint64 imageBytes = -1;
};

bool KeepsChanges(Outcome outcome) {
    return outcome == Outcome::Ran || outcome == Outcome::EngineError;
}

// The child's work: the run, then its answer. Only the heap and this thread's objects: the child
// has no other thread.
int RunInChild(plat::sqlite::Connection& connection, const QString& ownTable, const QString& sql,
               const GeneratedSqlBudget& budget, int answerFd) {
    ChildRun run = ExecuteGuarded(connection, ownTable, sql, budget);
    if (KeepsChanges(run.outcome))
        EndOpenTransaction(connection, run);
    const QByteArray text = run.text.toUtf8();
    plat::sqlite::DatabaseImage image;
    if (KeepsChanges(run.outcome))
        image = connection.Image();
    const AnswerHead head{qint32(run.outcome), qint32(run.failure), text.size(),
                          KeepsChanges(run.outcome) ? image.size() : -1};
    const bool written = plat::WriteAll(answerFd, &head, sizeof head) &&
                         plat::WriteAll(answerFd, text.constData(), text.size()) &&
                         plat::WriteAll(answerFd, image.data(), image.size());
    return written ? 0 : 1;
}

// The child's answer taken apart; the database's bytes stay in the answer (from imageAt).
struct Answer {
    ChildRun run;
    qint64 imageAt = 0;
    qint64 imageBytes = -1;
};

Answer ReadChildAnswer(const QByteArray& bytes) {
    AnswerHead head;
    const qint64 rest = bytes.size() - qint64(sizeof head);
    if (rest >= 0)
        std::memcpy(&head, bytes.constData(), sizeof head);
    const auto outcome = Outcome(head.outcome);
    const bool known = head.outcome >= 0 && head.outcome <= qint32(Outcome::EngineError);
    if (rest < 0 || !known || head.textBytes < 0 ||
        (KeepsChanges(outcome) ? head.imageBytes < 0 : head.imageBytes != -1) ||
        head.textBytes + std::max<qint64>(head.imageBytes, 0) != rest)
        throw plat::Exception(QStringLiteral("SQL の実行結果を読めません"));
    Answer answer;
    answer.run = {outcome, Failure(head.failure),
                  QString::fromUtf8(bytes.constData() + sizeof head, qsizetype(head.textBytes))};
    answer.imageAt = qint64(sizeof head) + head.textBytes;
    answer.imageBytes = head.imageBytes;
    return answer;
}

GeneratedSqlResult TakeAnswer(plat::sqlite::Connection& connection, const QByteArray& bytes,
                              const GeneratedSqlBudget& budget) {
    const Answer answer = ReadChildAnswer(bytes);
    if (answer.imageBytes > 0)
        connection.Restore(bytes.constData() + answer.imageAt, answer.imageBytes);
    GeneratedSqlResult result;
    switch (answer.run.outcome) {
    case Outcome::Ran:
        break;
    case Outcome::Refused:
        result.refusal = answer.run.text;
        break;
    case Outcome::Limit:
        result.refusal = LimitRefusal(answer.run.failure, budget);
        break;
    case Outcome::EngineError:
        throw plat::sqlite::Error(answer.run.text, answer.run.failure);
    }
    return result;
}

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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget.timeLimitMs);
    // The caps are the program's: the model's SQL cannot change them (PRAGMA settings are refused).
    connection.SetLengthLimit(budget.lengthBytes);
    connection.SetMaxDatabaseSize(budget.databaseBytes);
    connection.SetTempStoreInMemory(true);
    connection.Open();

    // The text runs on a copy of the database in a child process, which is killed at the deadline
    // or the termination request, in the middle of one call of the engine too; what the run keeps
    // comes back as the database's bytes.
    const plat::ForkedCallLimits limits{deadline, budget.databaseBytes + sql.size() * 3 + kAnswerRoom,
                                        plat::TerminationDescriptor()};
    const plat::ForkedCallResult call = plat::RunForked(
        [&](int answerFd) { return RunInChild(connection, ownTable, sql, budget, answerFd); }, limits);
    GeneratedSqlResult result;
    switch (call.end) {
    case plat::ForkedCallEnd::Answered:
        return TakeAnswer(connection, call.answer, budget);
    case plat::ForkedCallEnd::TimedOut:
        result.refusal = QStringLiteral("実行時間の上限 %1 ミリ秒を超えました").arg(budget.timeLimitMs);
        return result;
    case plat::ForkedCallEnd::Stopped:
        result.terminated = true;
        return result;
    case plat::ForkedCallEnd::TooLarge:
        result.refusal = LimitRefusal(Failure::DatabaseFull, budget);
        return result;
    case plat::ForkedCallEnd::Failed:
        break;
    }
    throw plat::Exception(QStringLiteral("SQL を実行できません: ") + call.failure);
}
