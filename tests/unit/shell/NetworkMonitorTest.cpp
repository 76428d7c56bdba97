// The request table and the network grid, fed with parsed DevTools events.
#include "browser/NetworkMonitor.h"
#include "browser/NetworkGrid.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "platform/json/Json.h"
#include "platform/text/Text.h"
#include "tests/support/DayLog.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/core/GridKinds.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <clocale>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>

namespace {

using testsupport::GridKind;
using testsupport::TestGrid;

// Feeds parsed DevTools messages to a NetworkMonitor and checks its request table and its grid
// side by side, on a fake grid and on a table widget. The fixture opens the log, makes the grid
// and then the monitor; request, response, finished and failed build the messages, and cells reads
// a row back. Row 0 holds the titles, and the last, hidden column holds the id that ties later
// events to their row. parse marks the test as failed on bad JSON but returns an empty value, so
// the caller can go on.
plat::json::Value parse(const QString& text) {
    auto value = plat::json::Parse(text);
    EXPECT_TRUE(value.has_value()) << text.toStdString();
    return value ? *value : plat::json::Value();
}

// German number formats for the C library and for Qt's default locale while it lives.
// The C locale is built with localedef into a temporary folder when the system lacks it.
class GermanNumbers {
  public:
    // Both old settings are read before the body changes them. setlocale with a null name only
    // asks, and its answer is copied into a string because a later call may overwrite the buffer.
    GermanNumbers() : savedQt_(QLocale()), savedC_(std::setlocale(LC_NUMERIC, nullptr)) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // setlocale returns null and changes nothing when the system does not have the locale.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            // The output folder is named after the locale, because that is the name setlocale
            // looks for below LOCPATH.
            QProcess::execute(QStringLiteral("localedef"),
                              {"-i", "de_DE", "-f", "UTF-8", built_.file(QStringLiteral("de_DE.UTF-8"))});
            // Read before qputenv replaces it, so that the destructor can put it back.
            savedLocPath_ = qgetenv("LOCPATH");
            qputenv("LOCPATH", built_.path().toUtf8());
            setLocPath_ = true;
            // The second try, now with the folder built above in the search path. Whether it
            // worked is asked through cLibraryIsGerman.
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
    }
    // The C locale goes back first, while the built files still exist: built_ is a member and is
    // destroyed only after this body.
    ~GermanNumbers() {
        std::setlocale(LC_NUMERIC, savedC_.c_str());
        if (setLocPath_) {
            // qgetenv gives an empty array when the variable was not set, and then it is removed
            // again instead of being left as an empty one.
            if (savedLocPath_.isEmpty())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", savedLocPath_);
        }
        QLocale::setDefault(savedQt_);
    }
    // Asks the C library itself for its decimal sign, so the answer is the same whether the locale
    // was installed or built here.
    bool cLibraryIsGerman() const { return std::localeconv()->decimal_point == std::string(","); }

  private:
    // Holds the built locale for as long as this object may be using it.
    testsupport::TempDir built_;
    QLocale savedQt_;
    std::string savedC_;
    QByteArray savedLocPath_;
    // Set only when this object changed LOCPATH. Without it the destructor would remove a value it
    // never touched.
    bool setLocPath_ = false;
};

// Each case runs on the fake grid and on the window's table widget.
class NetworkMonitorTest : public ::testing::TestWithParam<GridKind> {
  protected:
    // The monitor on a grid of its own; its log lines go to the day's log of a temporary folder.
    void SetUp() override {
        testsupport::EnsureQtApplication();
        // The folder has to be there before the log file in it is opened.
        QDir().mkpath(dir.file("log"));
        g_SaveLog = 1;
        OpenLogStream(dir.file("log/") +
                      plat::FormatDateTime(QStringLiteral("yyyymmdd"), QDateTime::currentDateTime()) +
                      QStringLiteral(".txt"));
        testGrid = std::make_unique<TestGrid>(GetParam());
        // The monitor works on the grid's view, so the grid comes first here. It is also declared
        // first below, which makes the monitor go before the grid at the end.
        monitor = std::make_unique<NetworkMonitor>(testGrid->view.get());
        monitor->SetupNetworkGrid();
        monitor->ResetNetworkGrid();
    }
    // Closes the log before the temporary folder, a member of the fixture, is destroyed.
    void TearDown() override { CloseLogStream(); }
    QString logText() const { return testsupport::DayLogText(dir.path()); }

    RequestGridView* grid() const { return testGrid->view.get(); }
    // The window's table widget; null on the fake grid.
    QTableWidget* table() const { return testGrid->table.get(); }
    // Reads all columns, the hidden id column included, so one comparison covers the whole row.
    QStringList cells(int row) const {
        QStringList out;
        for (int c = 0; c < grid()->ColumnCount(); ++c)
            out << grid()->CellText(row, c);
        return out;
    }
    // value gives an empty string for a column that does not exist instead of stopping the
    // program.
    QString cell(int row, int col) const { return cells(row).value(col); }
    // Changes made to the grid by others than the monitor.
    void changeIdElsewhere(int row, const QString& id) {
        // On the table widget the cell must already have an item, so the row has to belong to a
        // request.
        if (table())
            table()->item(row, kRequestIdColumn)->setText(id);
        else
            testGrid->fake()->SetCell(row, kRequestIdColumn, id);
    }
    void removeRowElsewhere(int row) {
        if (table())
            table()->removeRow(row);
        else
            testGrid->fake()->RemoveRow(row);
    }

    // The arguments go into the JSON text unescaped, so they must not contain quotes or other
    // characters JSON would read differently. The loader is L1 here and L2 in response, which lets
    // a test see which event wrote the value last.
    void request(const QString& id, const QString& url, const QString& method = "GET",
                 const QString& type = "Document") {
        monitor->HandleNetworkRequestWillBeSent(
            parse(QStringLiteral(R"({"method":"Network.requestWillBeSent","params":{"requestId":"%1",)"
                                 R"("loaderId":"L1","type":"%4","initiator":{"type":"parser"},)"
                                 R"("request":{"url":"%2","method":"%3"}}})")
                      .arg(id, url, method, type)));
    }
    // status is JSON text: 200, "abc", -1 ...
    void response(const QString& id, const QString& url, const QString& status,
                  const QString& mime = "text/html", const QString& ip = "10.0.0.1") {
        monitor->HandleNetworkResponseReceived(
            parse(QStringLiteral(R"({"method":"Network.responseReceived","params":{"requestId":"%1",)"
                                 R"("loaderId":"L2","type":"Document","response":{"url":"%2",)"
                                 R"("status":%3,"mimeType":"%4","remoteIPAddress":"%5"}}})")
                      .arg(id, url, status, mime, ip)));
    }
    // length is JSON text as well: the tests pass 1e3 as a number, or "many" with its own quotes
    // to send a string.
    void finished(const QString& id, const QString& length) {
        monitor->HandleNetworkLoadingFinished(
            parse(QStringLiteral(R"({"method":"Network.loadingFinished","params":{"requestId":"%1",)"
                                 R"("encodedDataLength":%2}})")
                      .arg(id, length)));
    }
    void failed(const QString& id, const QString& errorText) {
        monitor->HandleNetworkLoadingFailed(
            parse(QStringLiteral(R"({"method":"Network.loadingFailed","params":{"requestId":"%1",)"
                                 R"("type":"Script","errorText":"%2","canceled":false}})")
                      .arg(id, errorText)));
    }

    // Declared first and so destroyed last, after the grid and the monitor.
    testsupport::TempDir dir;
    std::unique_ptr<TestGrid> testGrid;
    std::unique_ptr<NetworkMonitor> monitor;
};

} // namespace

TEST_P(NetworkMonitorTest, TheGridHasItsTitlesWidthsAndOneEmptyReadOnlyRow) {
    ASSERT_EQ(grid()->ColumnCount(), 11);
    // A reset grid has the titles and one empty row, not the titles alone. The first request fills
    // that row, so the count stays at 2 until the second request.
    ASSERT_EQ(grid()->RowCount(), 2);
    EXPECT_EQ(cells(0), (QStringList{"No", "State", "Method", "Status", "Type", "Domain", "URL", "MIME", "IP",
                                     "Size", "RequestId"}));
    const int widths[] = {60, 60, 60, 60, 80, 100, 280, 100, 100, 60, 0};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(testGrid->Width(c), widths[c]) << c;
    EXPECT_EQ(cells(1), QStringList(11, QString()));
    // Puts a request into row 1, so that the items whose flags are checked below are there.
    request("a", "https://a.example/");
    // Edit flags, fonts and hidden columns exist only on the widget; the fake grid has been
    // checked through its texts and widths.
    if (table()) {
        EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(table()->item(1, 6)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(table()->item(0, 6)->font().bold());
        EXPECT_TRUE(table()->isColumnHidden(10));
    }
}

TEST_P(NetworkMonitorTest, RequestResponseAndFinishedFillOneRow) {
    // The domain column shows the host in small letters and without the port, while the URL column
    // keeps the address as it was sent.
    request("1000.1", "https://Www.Example.com:8443/index.html?q=1", "POST", "Document");
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_EQ(cells(1), (QStringList{"1", "Request", "POST", "", "Document", "www.example.com",
                                     "https://Www.Example.com:8443/index.html?q=1", "", "", "", "1000.1"}));

    // Fills status, MIME type and IP address. The method from the request event must survive,
    // which the full row below shows.
    response("1000.1", "https://Www.Example.com:8443/index.html?q=1", "200", "text/html", "93.184.216.34");
    EXPECT_EQ(cell(1, 1), "Response");
    EXPECT_EQ(cell(1, 3), "200");

    // The length arrives as 1256.0 and is shown without its empty fraction.
    finished("1000.1", "1256.0");
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_EQ(cells(1), (QStringList{"1", "Finished", "POST", "200", "Document", "www.example.com",
                                     "https://Www.Example.com:8443/index.html?q=1", "text/html",
                                     "93.184.216.34", "1256", "1000.1"}));

    // An ASSERT, because at() on the next line throws for an id that is not stored.
    ASSERT_EQ(monitor->NetRequests.size(), 1u);
    const NetRequest& r = monitor->NetRequests.at("1000.1");
    // The response event's loader replaced L1. The initiator below comes from the request event
    // and stays, as the response names none.
    EXPECT_EQ(r.loaderId, "L2");
    EXPECT_EQ(r.initiatorType, "parser");
    EXPECT_EQ(r.status, 200);
    EXPECT_DOUBLE_EQ(r.encodedDataLength, 1256.0);

    // The empty row is used up, so this request adds one, and the finished row above it must not
    // change.
    request("1000.2", "https://cdn.example.com/app.js", "GET", "Script");
    EXPECT_EQ(grid()->RowCount(), 3);
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(2, 10), "1000.2");
    EXPECT_EQ(cell(1, 1), "Finished");
}

TEST_P(NetworkMonitorTest, FailureShowsTheErrorTextInTheStateColumn) {
    request("a", "https://a.example/x.js", "GET", "Script");
    request("b", "https://a.example/y.js", "GET", "Script");
    // With an error text the state cell shows "Failed: " and the text; without one, as for b, just
    // "Failed".
    failed("a", "net::ERR_ABORTED");
    failed("b", "");
    EXPECT_EQ(cell(1, 1), "Failed: net::ERR_ABORTED");
    EXPECT_EQ(cell(2, 1), "Failed");
    EXPECT_EQ(cell(1, 2), "GET");
    // The stored state is the bare word, with the error text in a field of its own. Only the grid
    // joins the two.
    EXPECT_EQ(monitor->NetRequests.at("a").state, "Failed");
    EXPECT_EQ(monitor->NetRequests.at("a").errorText, "net::ERR_ABORTED");

    // A failure of a request the table does not hold adds a row with only the failure.
    failed("gone", "net::ERR_FAILED");
    // Three requests and the title row. Method, type and URL stay empty because a failure event
    // does not carry them to the row.
    ASSERT_EQ(grid()->RowCount(), 4);
    EXPECT_EQ(cells(3),
              (QStringList{"3", "Failed: net::ERR_FAILED", "", "", "", "", "", "", "", "", "gone"}));
}

TEST_P(NetworkMonitorTest, ARedirectStartsTheRequestAfreshOnItsRow) {
    // The first page goes through all its events, so the row holds a status, a MIME type, an IP
    // address and a size that the redirect has to clear.
    request("r", "http://old.example/start");
    response("r", "http://old.example/start", "200");
    finished("r", "900");
    // A second row below the first: a redirect that added a row instead of reusing its own would
    // make the count 4.
    request("other", "http://old.example/style.css", "GET", "Stylesheet");
    // The browser repeats the request event with the redirect's response inside it.
    monitor->HandleNetworkRequestWillBeSent(
        parse(R"({"method":"Network.requestWillBeSent","params":{"requestId":"r","loaderId":"L9",)"
              R"("type":"Document","request":{"url":"https://New.example/landing","method":"GET"},)"
              R"("redirectResponse":{"url":"http://old.example/start","status":302}}})"));
    ASSERT_EQ(grid()->RowCount(), 3);
    // The row keeps its number and its id, but the state is back to Request and the columns a
    // response fills are empty again.
    EXPECT_EQ(cells(1), (QStringList{"1", "Request", "GET", "", "Document", "new.example",
                                     "https://New.example/landing", "", "", "", "r"}));
    const NetRequest& r = monitor->NetRequests.at("r");
    // The 302 inside redirectResponse is not taken as the status of the new request.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.encodedDataLength, 0.0);
    EXPECT_TRUE(r.mimeType.isEmpty());
    // The repeated event has no initiator, so "parser" from the first one must be gone as well.
    EXPECT_TRUE(r.initiatorType.isEmpty());
    EXPECT_EQ(r.loaderId, "L9");
}

TEST_P(NetworkMonitorTest, StatusBelowOneIsShownEmpty) {
    // A status may come as a number or as a string: "503" in quotes is read as 503. Text that is
    // no number and null are shown empty, like 0 and -1.
    const struct {
        const char* json;
        const char* shown;
    } cases[] = {{"0", ""},  {"-1", ""},     {"\"abc\"", ""},   {"null", ""},
                 {"1", "1"}, {"404", "404"}, {"\"503\"", "503"}};
    int row = 1;
    for (const auto& c : cases) {
        // The row number also makes the id, so each case gets a request and a row of its own.
        const QString id = QStringLiteral("s%1").arg(row);
        request(id, "https://s.example/");
        response(id, "https://s.example/", QString::fromLatin1(c.json));
        EXPECT_EQ(cell(row, 3), QString::fromLatin1(c.shown)) << c.json;
        ++row;
    }
}

TEST_P(NetworkMonitorTest, SizesUseAPointWhateverTheLocale) {
    // Empty fractions are dropped and exponents written out: 1256.0 gives 1256 and 1e3 gives 1000.
    // The value with fifteen digits keeps them all. Zero, a negative length and text leave the
    // cell empty.
    const struct {
        const char* json;
        const char* shown;
    } cases[] = {{"5120", "5120"}, {"1234.5", "1234.5"}, {"1256.0", "1256"},
                 {"0.25", "0.25"}, {"1e3", "1000"},      {"123456789012345", "123456789012345"},
                 {"0", ""},        {"-3", ""},           {"\"many\"", ""}};
    // The second pass repeats the same cases under German settings, where a number formatted by
    // locale would read 1234,5. The JSON is parsed under them too, so reading and writing are both
    // covered.
    for (const bool german : {false, true}) {
        // Lives until the end of the pass, when its destructor puts the old locales back.
        std::unique_ptr<GermanNumbers> locale;
        if (german) {
            locale = std::make_unique<GermanNumbers>();
            ASSERT_EQ(QLocale().decimalPoint(), ",");
            // A system without the German C locale does not fail the test; the pass then covers
            // Qt's locale alone and says so.
            if (!locale->cLibraryIsGerman())
                std::cout << "note: no German C locale here; only Qt's default locale is German\n";
        }
        // Both are emptied because the pass uses the ids z1, z2 and so on again and expects its
        // rows to start at 1.
        monitor->ClearNetRequests();
        monitor->ResetNetworkGrid();
        int row = 1;
        for (const auto& c : cases) {
            const QString id = QStringLiteral("z%1").arg(row);
            request(id, "https://z.example/");
            finished(id, QString::fromLatin1(c.json));
            EXPECT_EQ(cell(row, 9), QString::fromLatin1(c.shown)) << c.json << (german ? " (de_DE)" : "");
            ++row;
        }
    }
}

TEST_P(NetworkMonitorTest, EventsForUnknownIds) {
    // A finished event for an id the table lacks changes nothing.
    finished("ghost", "100");
    // A size alone does not make a request: no entry is stored and the row waiting for the first
    // request stays empty.
    EXPECT_TRUE(monitor->NetRequests.empty());
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_EQ(cells(1), QStringList(11, QString()));

    // A response for such an id adds a row with what the response carries.
    response("late", "https://Late.example/img.png", "200", "image/png", "10.1.2.3");
    EXPECT_EQ(cells(1), (QStringList{"1", "Response", "", "200", "", "late.example",
                                     "https://Late.example/img.png", "image/png", "10.1.2.3", "", "late"}));

    // Ids differing only in letter case are two requests.
    request("ID-x", "https://x.example/");
    request("id-X", "https://x.example/");
    EXPECT_EQ(monitor->NetRequests.size(), 3u);
    EXPECT_EQ(grid()->RowCount(), 4);
    EXPECT_EQ(monitor->FindGridRowByRequestId("ID-x"), 2);
    EXPECT_EQ(monitor->FindGridRowByRequestId("id-X"), 3);
    // A third spelling that was never sent is not found, so the lookup does not ignore letter case
    // either.
    EXPECT_EQ(monitor->FindGridRowByRequestId("id-x"), -1);

    // Messages without params, or a request event without a request object, are dropped.
    monitor->HandleNetworkRequestWillBeSent(parse(R"({"method":"Network.requestWillBeSent"})"));
    // params is a list here where an object is needed.
    monitor->HandleNetworkRequestWillBeSent(parse(R"({"method":"Network.requestWillBeSent","params":[1]})"));
    // This message has an id but no request object, and the counts below show that no entry was
    // made for n.
    monitor->HandleNetworkRequestWillBeSent(
        parse(R"({"method":"Network.requestWillBeSent","params":{"requestId":"n"}})"));
    // The id is known, but the response is a string. The message is dropped as a whole, so the row
    // still says Request below.
    monitor->HandleNetworkResponseReceived(parse(R"({"params":{"requestId":"ID-x","response":"x"}})"));
    monitor->HandleNetworkLoadingFailed(parse(R"({"method":"Network.loadingFailed","params":null})"));
    EXPECT_EQ(monitor->NetRequests.size(), 3u);
    EXPECT_EQ(grid()->RowCount(), 4);
    EXPECT_EQ(cell(2, 1), "Request");
}

TEST_P(NetworkMonitorTest, AFailureInsideAHandlerIsLoggedUnderItsNameAndNotPassedOn) {
    request("kept", "https://k.example/");
    // Kept so that the monitor can be given its grid back; the grid itself still belongs to
    // testGrid.
    RequestGridView* saved = monitor->grid;
    // Without a grid each of the four handlers fails when it comes to show its change.
    monitor->grid = nullptr;
    EXPECT_NO_THROW(request("new", "https://n.example/"));
    EXPECT_NO_THROW(response("kept", "https://k.example/", "200"));
    EXPECT_NO_THROW(finished("kept", "10"));
    EXPECT_NO_THROW(failed("kept", "net::ERR_X"));
    monitor->grid = saved;
    const QString log = logText();
    // The name in front of each message tells which handler failed, which is the only trace left
    // once the failure is not passed on.
    for (const char* prefix :
         {"HandleNetworkRequestWillBeSent Error: ", "HandleNetworkResponseReceived Error: ",
          "HandleNetworkLoadingFinished Error: ", "HandleNetworkLoadingFailed Error: "})
        EXPECT_TRUE(log.contains(QString::fromLatin1(prefix))) << prefix;
    // What was stored before the failure stays.
    EXPECT_EQ(monitor->NetRequests.count("new"), 1u);
    EXPECT_EQ(monitor->NetRequests.at("kept").state, "Failed");
    EXPECT_EQ(cell(1, 1), "Request");
    EXPECT_EQ(grid()->RowCount(), 2);
}

TEST_P(NetworkMonitorTest, ThousandsOfRequestsKeepTheirRows) {
    constexpr int n = 4000;
    // Gives ids that differ but share their beginnings: 5 gives 95.5 and 102 gives 95.102. A
    // lookup has to compare the whole id.
    const auto id = [](int i) { return QStringLiteral("9%1.%2").arg(i % 97).arg(i); };
    for (int i = 0; i < n; ++i)
        request(id(i), QStringLiteral("https://h%1.example/r%2").arg(i % 13).arg(i));
    // The responses come in reverse order, so each one needs the row of its own id and not the
    // newest or the next one.
    for (int i = n - 1; i >= 0; --i)
        response(id(i), QStringLiteral("https://h%1.example/r%2").arg(i % 13).arg(i),
                 QString::number(200 + i % 5));
    // The even requests finish. The loop after it fails 1, 7, 13 and so on, which are all odd, so
    // no request gets both events and the other odd ones stay at Response.
    for (int i = 0; i < n; i += 2)
        finished(id(i), QString::number(i));
    for (int i = 1; i < n; i += 6)
        failed(id(i), QStringLiteral("e%1").arg(i));
    ASSERT_EQ(grid()->RowCount(), n + 1);
    ASSERT_EQ(monitor->NetRequests.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int row = i + 1;
        ASSERT_EQ(monitor->FindGridRowByRequestId(id(i)), row);
        const QStringList c = cells(row);
        ASSERT_EQ(c[0], QString::number(row));
        ASSERT_EQ(c[10], id(i));
        // Repeats the choice made by the loops above: 8 is Finished, 7 is "Failed: e7" and 9 is
        // still at Response.
        const QString state = i % 2 == 0   ? QStringLiteral("Finished")
                              : i % 6 == 1 ? QStringLiteral("Failed: e%1").arg(i)
                                           : QStringLiteral("Response");
        ASSERT_EQ(c[1], state) << i;
        ASSERT_EQ(c[3], QString::number(200 + i % 5)) << i;
        // Request 0 finished with length 0, which is shown as an empty size like that of a request
        // that never finished.
        ASSERT_EQ(c[9], i % 2 == 0 && i > 0 ? QString::number(i) : QString()) << i;
    }
    EXPECT_EQ(monitor->FindGridRowByRequestId("nope"), -1);

    // A navigation's reset: old ids are gone and the first request takes row 1 again.
    monitor->ClearNetRequests();
    monitor->SetupNetworkGrid();
    monitor->ResetNetworkGrid();
    EXPECT_EQ(monitor->FindGridRowByRequestId(id(0)), -1);
    EXPECT_EQ(monitor->FindGridRowByRequestId(id(n - 1)), -1);
    // The order is changed on purpose. This id was in row 6 and now takes row 1, and id(0) moves
    // from row 1 to row 2, so a row number remembered from before the reset would give a wrong
    // answer.
    request(id(5), "https://again.example/");
    request(id(0), "https://again.example/2");
    EXPECT_EQ(grid()->RowCount(), 3);
    EXPECT_EQ(monitor->FindGridRowByRequestId(id(5)), 1);
    EXPECT_EQ(monitor->FindGridRowByRequestId(id(0)), 2);
    EXPECT_EQ(cell(2, 0), "2");
}

TEST_P(NetworkMonitorTest, RowLookupFollowsChangesMadeToTheGridElsewhere) {
    request("a", "https://a.example/");
    request("b", "https://b.example/");
    request("c", "https://c.example/");
    // A first lookup that succeeds, so a row remembered for b is out of date after the next step.
    ASSERT_EQ(monitor->FindGridRowByRequestId("b"), 2);
    // The cell's text decides: the old id is no longer found, and the new one is, although the
    // monitor never received an event for it.
    changeIdElsewhere(2, "b2");
    EXPECT_EQ(monitor->FindGridRowByRequestId("b"), -1);
    EXPECT_EQ(monitor->FindGridRowByRequestId("b2"), 2);
    // The rows below move up by one, so c goes from row 3 to row 2 and a is gone.
    removeRowElsewhere(1);
    EXPECT_EQ(monitor->FindGridRowByRequestId("a"), -1);
    EXPECT_EQ(monitor->FindGridRowByRequestId("c"), 2);
    // Two resets of a grid with one request: the row count stays 2, and the id of the
    // first page must not be found on the second.
    monitor->ClearNetRequests();
    monitor->ResetNetworkGrid();
    request("only", "https://o.example/");
    ASSERT_EQ(monitor->FindGridRowByRequestId("only"), 1);
    monitor->ClearNetRequests();
    monitor->ResetNetworkGrid();
    // Takes row 1, the very row that "only" had before the reset.
    request("next", "https://n.example/");
    EXPECT_EQ(monitor->FindGridRowByRequestId("only"), -1);
    EXPECT_EQ(monitor->FindGridRowByRequestId("next"), 1);
    request("only", "https://o.example/");
    // Asked for again, the id counts as a new request and gets the row after "next" instead of its
    // old row 1.
    EXPECT_EQ(monitor->FindGridRowByRequestId("only"), 2);
    EXPECT_EQ(grid()->RowCount(), 3);
}

TEST_P(NetworkMonitorTest, AMissingRequestIdIsOneMoreId) {
    monitor->HandleNetworkRequestWillBeSent(
        parse(R"({"params":{"type":"Other","request":{"url":"https://e.example/","method":"GET"}}})"));
    // Has no id either, so it meets the entry of the request above and updates its row instead of
    // adding one.
    monitor->HandleNetworkResponseReceived(
        parse(R"({"params":{"response":{"url":"https://e.example/","status":204}}})"));
    EXPECT_EQ(monitor->NetRequests.size(), 1u);
    // Both events share one entry under the empty id, and the row count of 2 below shows that they
    // share a row as well.
    EXPECT_EQ(monitor->NetRequests.count(QString()), 1u);
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_EQ(cell(1, 1), "Response");
    EXPECT_EQ(cell(1, 3), "204");
}

INSTANTIATE_TEST_SUITE_P(Grids, NetworkMonitorTest, testing::Values(GridKind::Fake, GridKind::Table),
                         [](const testing::TestParamInfo<GridKind>& info) {
                             return std::string(testsupport::GridKindName(info.param));
                         });

TEST(HostFromUrl, Cases) {
    // The cases fix the rule: skip past the first "://" if there is one, then take the text up to
    // the next colon or slash. A question mark does not end the host, and a user name before a
    // colon is what comes out. Only the letters A to Z are made small, so ÄÖ stays as it is while
    // Example becomes example.
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://Www.Example.COM:8443/a/b?q=1", "www.example.com"},
        {"HTTPS://WWW.EXAMPLE.ORG", "www.example.org"},
        {"http://example.com/", "example.com"},
        {"about:blank", "about"},
        {"", ""},
        {"https://example.com?x=1#f", "example.com?x=1#f"},
        {"https://user:pw@Host.example/", "user"},
        {"data:text/html,<b>", "data"},
        {"https://ÄÖ.Example.de/", "ÄÖ.example.de"},
        {"ftp://a://b/", "a"},
    };
    // Both texts are read as UTF-8 because one address has letters outside ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(HostFromUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.host)) << c.url;
}
