#pragma once
// The MariaDB server that tools/test-db starts, reached through the settings it writes
// (MORVEXA_TEST_MYSQL_HOST, _DB, _USER, _PASS).
namespace plat {
class MySqlConnection;
}

namespace testsupport {

// Gives the connection the test server's parameters and opens it. False, with a test
// failure that says how to start the server, when the settings are missing or the
// server refuses.
bool OpenTestDatabase(plat::MySqlConnection& connection);

} // namespace testsupport
