#pragma once
// The SQL script engine: runs a script of pieces on the MySQL connection, piece by
// piece, with token tags expanded (every value escaped for an SQL string literal)
// and query rows whose pseudo-columns steer the run and set tokens.
#include "platform/process/Termination.h"

#include <QString>

namespace plat {
class MySqlConnection;
class MySqlResult;
} // namespace plat
class TokenList;
class SqlScriptHost;
class SqlChatCall;

class SqlScriptEngine {
  public:
    SqlScriptEngine(plat::MySqlConnection& connection, TokenList& tokens, SqlScriptHost& host,
                    SqlChatCall& chat);

    // Runs the whole script: 0 when it ended normally (every piece, an "exit" piece or
    // a stop column), 1 when a failure ended it or the connection is not open. Every
    // run keeps its own pieces, so a run nested in a message pump is independent.
    int ExecuteSQL(const QString& script);

  private:
    enum class RowsEnd { Continue, Stop };

    QString Expand(const QString& text);
    RowsEnd ReadRows(plat::MySqlResult& rows);
    void Pump();

    plat::MySqlConnection& connection_;
    TokenList& tokens_;
    SqlScriptHost& host_;
    SqlChatCall& chat_;
    // The statement that runs when a termination request comes is ended on the server (the
    // main thread waits inside it); each send is asked the flag first, so none is missed.
    plat::TerminationWatch watch_;
};
