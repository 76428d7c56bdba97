/*
 * Reads the test server's settings from the environment and hands them on as config.ini text or as
 * parameters of a connection. Problems are reported with ADD_FAILURE, which marks the test failed
 * but does not stop it, so callers must check the result.
 */
#include "tests/support/core/TestDatabase.h"

#include "platform/mysql/MySqlConnection.h"
#include "platform/text/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

std::optional<TestDatabaseSettings> ReadTestDatabaseSettings() {
    QStringList missing;
    // Collects the missing names instead of stopping at the first, so one failure lists them
    // together. An empty variable counts as missing, which also rules out a blank password.
    auto read = [&](const char* name) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            missing << QString::fromLatin1(name);
        return value;
    };
    TestDatabaseSettings s;
    s.host = read("MORVEXA_TEST_MYSQL_HOST");
    s.database = read("MORVEXA_TEST_MYSQL_DB");
    s.user = read("MORVEXA_TEST_MYSQL_USER");
    s.password = read("MORVEXA_TEST_MYSQL_PASS");
    if (!missing.isEmpty()) {
        ADD_FAILURE() << "not set: " << missing.join(", ").toStdString()
                      << ". Start the test server with tools/test-db start DIR and load its settings with"
                         " 'set -a; . DIR/env; set +a' (make test does both).";
        return std::nullopt;
    }
    return s;
}

QByteArray DatabaseSection(const TestDatabaseSettings& settings) {
    return "[database]\r\nHostName=" + settings.host.toUtf8() + "\r\nDatabase=" + settings.database.toUtf8() +
           "\r\nUserName=" + settings.user.toUtf8() + "\r\nPassword=" + settings.password.toUtf8() + "\r\n";
}

bool OpenTestDatabase(plat::MySqlConnection& connection) {
    const auto settings = ReadTestDatabaseSettings();
    // ReadTestDatabaseSettings has already reported the failure, so none is added here.
    if (!settings)
        return false;
    connection.SetParam(QStringLiteral("HostName"), settings->host);
    connection.SetParam(QStringLiteral("Database"), settings->database);
    // The connection's parameter is User_Name, while the config.ini section spells it UserName.
    connection.SetParam(QStringLiteral("User_Name"), settings->user);
    connection.SetParam(QStringLiteral("Password"), settings->password);
    try {
        connection.Open();
    } catch (const plat::Exception& e) {
        ADD_FAILURE() << "cannot open the test database: " << e.what();
        return false;
    }
    return true;
}

} // namespace testsupport
