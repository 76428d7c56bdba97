/*
 * Checks the connection's parameter list and the splitting of host names without any server, since
 * no test here calls Open. Parameters are kept as ordered "name=value" lines that SetParam edits
 * in place, adds to or removes from, and Param reads by name. The host tests feed text to
 * SplitMySqlHostName and expect either a host with a port or an exception.
 */
#include "platform/mysql/MySqlConnection.h"
#include "platform/text/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(MySqlParams, SetParamKeepsLinesInOrder) {
    plat::MySqlConnection c;
    c.SetParamLines({"BlobSize=-1", "HostName=", "DataBase=", "DriverName=DevartMySQLDirect",
                     "User_Name=", "Password=", "LongStrings=True"});
    c.SetParam("HostName", "db.example:3307");
    // Names match in any letter case; the line keeps its place.
    c.SetParam("Database", "shop");
    c.SetParam("User_Name", "app");
    // An empty value removes the line.
    c.SetParam("Password", "");
    c.SetParam("FetchAll", "True");
    // HostName stays second and DataBase third, though the latter takes the caller's spelling.
    // Password is gone, and FetchAll, which had no line before, goes to the end.
    EXPECT_EQ(c.ParamLines(), QStringList({"BlobSize=-1", "HostName=db.example:3307", "Database=shop",
                                           "DriverName=DevartMySQLDirect", "User_Name=app",
                                           "LongStrings=True", "FetchAll=True"}));
    EXPECT_EQ(c.Param("hostname"), "db.example:3307");
    EXPECT_EQ(c.Param("DATABASE"), "shop");
    EXPECT_EQ(c.Param("Password"), QString());
    EXPECT_EQ(c.Param("Missing"), QString());
    // Removing a line that is not there changes nothing.
    c.SetParam("Password", "");
    // Seven lines at the start, less Password, plus FetchAll.
    EXPECT_EQ(c.ParamLines().size(), 7);
}

TEST(MySqlParams, ValueKeepsItsEqualsSigns) {
    plat::MySqlConnection c;
    // Only the first equals sign divides name from value, so the value here is "a=b=c".
    c.SetParam("Password", "a=b=c");
    EXPECT_EQ(c.Param("Password"), "a=b=c");
    EXPECT_EQ(c.ParamLines(), QStringList{"Password=a=b=c"});
}

struct HostCase {
    const char* text;
    const char* host;
    unsigned port;
};

class SplitHostName : public testing::TestWithParam<HostCase> {};

TEST_P(SplitHostName, SplitsHostAndPort) {
    const HostCase& c = GetParam();
    const plat::MySqlHostPort got = plat::SplitMySqlHostName(QString::fromUtf8(c.text));
    EXPECT_EQ(got.host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(got.port, c.port) << c.text;
}

// Without a port the result is 3306. Brackets are stripped from the host and let a port follow an
// IPv6 address; the unbracketed fe80::1 has several colons and is taken whole as a host, not split
// into "fe80:" and port 1.
INSTANTIATE_TEST_SUITE_P(Table, SplitHostName,
                         testing::Values(HostCase{"db.example", "db.example", 3306},
                                         HostCase{"db.example:3307", "db.example", 3307},
                                         HostCase{"127.0.0.1:1", "127.0.0.1", 1},
                                         HostCase{"10.0.0.5:65535", "10.0.0.5", 65535},
                                         HostCase{"[::1]:3307", "::1", 3307}, HostCase{"[::1]", "::1", 3306},
                                         HostCase{"fe80::1", "fe80::1", 3306}));

TEST(SplitHostNameErrors, BadPortsThrow) {
    // Refused are empty and non-numeric ports, values outside 1 to 65535, signs, text after the
    // closing bracket that is not a port, and a bracket left open.
    for (const char* text :
         {"db:", "db:abc", "db:0", "db:65536", "db:+1", "db:-1", "[::1]:", "[::1]x", "[::1"}) {
        EXPECT_THROW(plat::SplitMySqlHostName(QString::fromUtf8(text)), plat::Exception) << text;
    }
}

} // namespace
