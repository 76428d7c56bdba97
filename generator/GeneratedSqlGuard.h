#pragma once
// What the SQL of a generated page may do: statements on the run's own table only. No other
// table, no attached database (VACUUM INTO attaches its target), no PRAGMA that sets a value,
// no extension loading, no views, triggers, temporary or virtual tables.
#include <QString>

namespace plat::sqlite {
class Connection;
struct AuthRequest;
} // namespace plat::sqlite

// Why the access is refused, or empty text when it is allowed.
QString GeneratedSqlRefusal(const plat::sqlite::AuthRequest& request, const QString& ownTable);

// Guards the connection while it lives: every statement prepared meanwhile is checked, and the
// first refusal is kept for the error message.
class GeneratedSqlGuard {
  public:
    GeneratedSqlGuard(plat::sqlite::Connection& connection, QString ownTable);
    ~GeneratedSqlGuard();
    GeneratedSqlGuard(const GeneratedSqlGuard&) = delete;
    GeneratedSqlGuard& operator=(const GeneratedSqlGuard&) = delete;

    // The first refusal, or empty text.
    const QString& refusal() const { return refusal_; }

  private:
    plat::sqlite::Connection& connection_;
    QString ownTable_;
    QString refusal_;
};
