#include "tests/support/core/TestDatabase.h"

#include "platform/mysql/MySqlConnection.h"
#include "platform/text/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

bool OpenTestDatabase(plat::MySqlConnection& connection) {
    QStringList missing;
    auto read = [&](const char* name) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            missing << QString::fromLatin1(name);
        return value;
    };
    connection.SetParam(QStringLiteral("HostName"), read("MORVEXA_TEST_MYSQL_HOST"));
    connection.SetParam(QStringLiteral("Database"), read("MORVEXA_TEST_MYSQL_DB"));
    connection.SetParam(QStringLiteral("User_Name"), read("MORVEXA_TEST_MYSQL_USER"));
    connection.SetParam(QStringLiteral("Password"), read("MORVEXA_TEST_MYSQL_PASS"));
    if (!missing.isEmpty()) {
        ADD_FAILURE() << "not set: " << missing.join(", ").toStdString()
                      << ". Start the test server with tools/test-db start DIR and load its settings with"
                         " 'set -a; . DIR/env; set +a' (make test does both).";
        return false;
    }
    try {
        connection.Open();
    } catch (const plat::Exception& e) {
        ADD_FAILURE() << "cannot open the test database: " << e.what();
        return false;
    }
    return true;
}

} // namespace testsupport
