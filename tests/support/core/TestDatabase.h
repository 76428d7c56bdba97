#pragma once
// The MariaDB server that tools/test-db starts, reached through the settings it writes
// (MORVEXA_TEST_MYSQL_HOST, _DB, _USER, _PASS).
#include <QByteArray>
#include <QString>
#include <optional>

namespace plat {
class MySqlConnection;
}

namespace testsupport {

struct TestDatabaseSettings {
    QString host; // host:port
    QString database;
    QString user;
    QString password;
};

// The test server's settings; nullopt, with a test failure that says how to start the
// server, when one is missing.
std::optional<TestDatabaseSettings> ReadTestDatabaseSettings();

// The [database] section of config.ini that points the program at the test server.
QByteArray DatabaseSection(const TestDatabaseSettings& settings);

// Gives the connection the test server's parameters and opens it. False, with a test
// failure that says how to start the server, when the settings are missing or the
// server refuses.
bool OpenTestDatabase(plat::MySqlConnection& connection);

} // namespace testsupport
