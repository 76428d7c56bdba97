// Writing a grid as tab-separated text.
#include "browser/GridExport.h"
#include "browser/NetworkGrid.h"
#include "browser/NetworkMonitor.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/core/GridKinds.h"

#include <QDir>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <gtest/gtest.h>

namespace {

using testsupport::FakeRequestGrid;
using testsupport::GridKind;
using testsupport::TestGrid;

// Saves small grids with SaveGridAsTsv and compares the bytes of the file with the expected lines.
// makeGrid fills a fake grid or a real table widget from the same rows and widths, and lines
// builds the expected file: the byte order mark, then each line in UTF-8 with CR LF. The test
// parameter picks the kind of grid, so a test body runs once for each and must expect the same
// file from both. The last test has a NetworkMonitor fill the grid instead.
const QByteArray kBom("\xEF\xBB\xBF");

// A grid of the given rows; a column whose width is 0 is hidden, as in the network grid.
std::unique_ptr<TestGrid> makeGrid(GridKind kind, const std::vector<QStringList>& rows,
                                   const std::vector<int>& widths) {
    // A table widget cannot be created before the application object exists.
    testsupport::EnsureQtApplication();
    auto grid = std::make_unique<TestGrid>(kind);
    // The table pointer is set only for the kind that has a widget; otherwise the fake grid is
    // filled further down.
    if (QTableWidget* table = grid->table.get()) {
        // The size comes first: setItem has no effect on a cell outside the table.
        table->setRowCount(int(rows.size()));
        table->setColumnCount(int(widths.size()));
        for (int c = 0; c < int(widths.size()); ++c) {
            table->setColumnWidth(c, widths[c]);
            table->setColumnHidden(c, widths[c] == 0);
        }
        // A null string leaves the cell without an item, while an empty string gives it an item
        // without text. The tests use both, since both must export as an empty cell. The table
        // takes ownership of the items.
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < int(rows[r].size()); ++c)
                if (!rows[r][c].isNull())
                    table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        return grid;
    }
    FakeRequestGrid* fake = grid->fake();
    // Shape takes the columns first and the rows second, the other way round from SetCell below.
    fake->Shape(int(widths.size()), int(rows.size()));
    for (int c = 0; c < int(widths.size()); ++c)
        fake->SetWidth(c, widths[c]);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()); ++c)
            if (!rows[r][c].isNull())
                fake->SetCell(r, c, rows[r][c]);
    return grid;
}

// lines({"a"}) gives the mark, "a" and CR LF, so the last line is closed by a line break too.
QByteArray lines(const QStringList& expected) {
    QByteArray out = kBom;
    for (const QString& line : expected)
        out += line.toUtf8() + "\r\n";
    return out;
}

// Each case runs on the fake grid and on the window's table widget.
class GridExportTest : public testing::TestWithParam<GridKind> {
  protected:
    // Hides the free function of the same name and fills in the test's kind. The :: is needed, as
    // a plain makeGrid would find this member, which takes two arguments.
    std::unique_ptr<TestGrid> makeGrid(const std::vector<QStringList>& rows, const std::vector<int>& widths) {
        return ::makeGrid(GetParam(), rows, widths);
    }
};

} // namespace

TEST_P(GridExportTest, EveryVisibleCellKeepsItsColumn) {
    testsupport::TempDir dir;
    // Three of the four columns are visible, so each line has two tabs even where cells are empty.
    // The third row has empty cells and the last one null cells, and both start with two tabs. The
    // column of width 0 is left out with its title.
    const auto grid = makeGrid({{"No", "Name", "Secret", "Value"},
                                {"1", "a", "s1", "b"},
                                {"", "", "s2", "c"},
                                {"3", "", "s3", ""},
                                {QString(), QString(), "s4", "d"}},
                               {60, 80, 0, 60});
    SaveGridAsTsv(grid->view.get(), dir.file("out.txt"));
    EXPECT_EQ(dir.read("out.txt"), lines({"No\tName\tValue", "1\ta\tb", "\t\tc", "3\t\t", "\t\td"}));
}

TEST_P(GridExportTest, BreaksAndTabsInsideACellBecomeBlanks) {
    testsupport::TempDir dir;
    // CR LF counts as one break and becomes one blank. LF CR is two breaks and becomes two blanks,
    // as does CR LF twice.
    const auto grid =
        makeGrid({{"a\tb", "c\r\nd", "e\rf", "g\nh", "i\n\rj", "k\r\n\r\nl"}}, {9, 9, 9, 9, 9, 9});
    SaveGridAsTsv(grid->view.get(), dir.file("out.txt"));
    EXPECT_EQ(dir.read("out.txt"), lines({"a b\tc d\te f\tg h\ti  j\tk  l"}));
}

TEST_P(GridExportTest, BlankRowsAreDroppedAndOtherLinesKeptUntrimmed) {
    testsupport::TempDir dir;
    // Rows two to four are dropped: empty, only white space, and null. The last row goes too, so a
    // lone control character counts as blank. The row with " x " keeps its outer blanks and its
    // two trailing tabs.
    const auto grid = makeGrid({{"H1", "H2", "H3"},
                                {"", "", ""},
                                {" ", "\t", "\r\n"},
                                {QString(), QString(), QString()},
                                {" x ", "", ""},
                                {"", "", "\x01"}},
                               {10, 10, 10});
    SaveGridAsTsv(grid->view.get(), dir.file("out.txt"));
    EXPECT_EQ(dir.read("out.txt"), lines({"H1\tH2\tH3", " x \t\t"}));
}

TEST_P(GridExportTest, WritesUtf8WithBomAndCrLfAndReplacesTheFile) {
    testsupport::TempDir dir;
    // Much longer than the new content, so any part of the old file left behind would show up as a
    // z.
    dir.write("out.txt", QByteArray(5000, 'z'));
    const auto grid = makeGrid({{"名前", "Größe"}, {"東京", "1,5"}}, {10, 10});
    SaveGridAsTsv(grid->view.get(), dir.file("out.txt"));
    const QByteArray bytes = dir.read("out.txt");
    EXPECT_EQ(bytes, kBom + QStringLiteral("名前\tGröße\r\n東京\t1,5\r\n").toUtf8());
    EXPECT_FALSE(bytes.contains('z'));
}

TEST_P(GridExportTest, NoGridOrABlankPathWritesNothing) {
    testsupport::TempDir dir;
    // The grid has text to write, so in the two calls with a blank path only the path can be what
    // stops the export.
    const auto grid = makeGrid({{"a"}}, {10});
    EXPECT_NO_THROW(SaveGridAsTsv(nullptr, dir.file("none.txt")));
    EXPECT_FALSE(plat::FileExists(dir.file("none.txt")));
    EXPECT_NO_THROW(SaveGridAsTsv(grid->view.get(), QString()));
    EXPECT_NO_THROW(SaveGridAsTsv(grid->view.get(), QStringLiteral("  \t ")));
    // The blanks themselves must not have been used as a file name in the working folder.
    EXPECT_FALSE(plat::FileExists(QStringLiteral("  \t ")));
}

TEST_P(GridExportTest, AnUnwritableFileRaisesAndLeavesTheOldFile) {
    testsupport::TempDir dir;
    const auto grid = makeGrid({{"a"}}, {10});
    // The missing parent folder is not created on the way; the export raises instead.
    EXPECT_THROW(SaveGridAsTsv(grid->view.get(), dir.file("missing/out.txt")), plat::Exception);
    // A folder in the way of the file.
    QDir().mkpath(dir.file("taken"));
    EXPECT_THROW(SaveGridAsTsv(grid->view.get(), dir.file("taken")), plat::Exception);
    // The folder that caused the failure is still there, so it was not removed to make room for
    // the file.
    EXPECT_TRUE(plat::DirExists(dir.file("taken")));
}

TEST_P(GridExportTest, TheNetworkGridWithoutItsRequestIdColumn) {
    testsupport::EnsureQtApplication();
    testsupport::TempDir dir;
    // Declared before the monitor, which works on this grid's view, and therefore destroyed after
    // it.
    const TestGrid grid(GetParam());
    NetworkMonitor network(grid.view.get());
    network.SetupNetworkGrid();
    network.ResetNetworkGrid();
    const QString path = dir.file("text.txt");

    // Only the title row: the empty row below it is dropped.
    SaveGridAsTsv(grid.view.get(), path);
    // Ten titles: the eleventh column, the request id, has width 0 and is left out.
    EXPECT_EQ(dir.read("text.txt"), lines({"No\tState\tMethod\tStatus\tType\tDomain\tURL\tMIME\tIP\tSize"}));

    // ID-1 takes row 1. ID-2 fails without a request event and gets row 2, and the later events
    // for ID-1 still go to row 1.
    network.HandleNetworkRequestWillBeSent(
        *plat::json::Parse(uR"({"params":{"requestId":"ID-1","type":"Document",)"
                           uR"("request":{"url":"https://a.example/p","method":"GET"}}})"));
    // JSON turns \n into a real line break inside the cell, which the export then writes as a
    // blank.
    network.HandleNetworkLoadingFailed(
        *plat::json::Parse(uR"({"params":{"requestId":"ID-2","errorText":"net::ERR_BLOCKED\nby client"}})"));
    network.HandleNetworkResponseReceived(
        *plat::json::Parse(uR"({"params":{"requestId":"ID-1","response":{"url":"https://a.example/p",)"
                           uR"("status":200,"mimeType":"text/html","remoteIPAddress":"1.2.3.4"}}})"));
    network.HandleNetworkLoadingFinished(
        *plat::json::Parse(uR"({"params":{"requestId":"ID-1","encodedDataLength":1234.5}})"));
    SaveGridAsTsv(grid.view.get(), path);
    // The failed row has text in two of ten columns, so eight tabs follow its state. The file
    // written before is replaced, not added to.
    EXPECT_EQ(
        dir.read("text.txt"),
        lines({"No\tState\tMethod\tStatus\tType\tDomain\tURL\tMIME\tIP\tSize",
               "1\tFinished\tGET\t200\tDocument\ta.example\thttps://a.example/p\ttext/html\t1.2.3.4\t1234.5",
               "2\tFailed: net::ERR_BLOCKED by client\t\t\t\t\t\t\t\t"}));
    // Neither row may carry its id into the file through the hidden column.
    EXPECT_FALSE(dir.read("text.txt").contains("ID-"));
}

INSTANTIATE_TEST_SUITE_P(Grids, GridExportTest, testing::Values(GridKind::Fake, GridKind::Table),
                         [](const testing::TestParamInfo<GridKind>& info) {
                             // The kind's name ends the name of each test, so a failure tells
                             // which grid it happened on.
                             return std::string(testsupport::GridKindName(info.param));
                         });
