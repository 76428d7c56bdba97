#pragma once
// The run of the model's SQL on the generator's database: the guard checks every statement, and
// a budget bounds what the allowed ones may cost (time, the engine's memory, the size of the
// database and of one value). What passes a limit is refused like a statement the guard refuses.
// The time limit holds whatever the SQL computes: the run is a process of its own that is killed.
#include <QString>

namespace plat {
class ProfileFile;
}
namespace plat::sqlite {
class Connection;
}

struct GeneratedSqlBudget {
    int timeLimitMs = 5000;                // the whole text: SqlTimeLimit of the section Generator
    long long databaseBytes = 128LL << 20; // the database, the tables of earlier runs included
    long long heapBytes = 512LL << 20; // all the engine's memory while the SQL runs, the database included
    int lengthBytes = 16 << 20;        // one text, blob or row
};

// SqlTimeLimit of the section Generator, in milliseconds. A missing value, no number or
// one not above 0 keeps the default (no limit would let the model's SQL block the program).
int ReadGeneratorSqlTimeLimit(const plat::ProfileFile& ini);

struct GeneratedSqlResult {
    QString refusal;         // why the SQL was refused; empty when it ran
    bool terminated = false; // the program is closing: the running statement was ended
};

// Runs the whole text as one call on a copy of the connection's database in a child process,
// the table ownTable being the only one it may use; the child is killed at the time limit or
// the termination request, within one call of the engine too. The database takes what the run
// did when it ran, and when the engine failed (the statements before the failing one stay done,
// a transaction left open ends committed); a refused or ended run leaves it as it was. The size
// limits stay set on the connection; the heap limit holds in the child. An engine error that no
// check and no limit explains throws plat::sqlite::Error with the engine's message; a child that
// cannot be made or dies otherwise throws plat::Exception.
GeneratedSqlResult RunGeneratedSql(plat::sqlite::Connection& connection, const QString& ownTable,
                                   const QString& sql, const GeneratedSqlBudget& budget);
