#pragma once
// Writing a grid as tab-separated text.
#include <QString>

class RequestGridView;

// Writes one line per row of the grid (the title row included) from the cells of its
// shown columns, in column order, a TAB between every two cells so each
// cell keeps its column. TAB, CR LF, CR and LF inside a cell become one blank each; a line
// of nothing but characters up to U+0020 is left out. The file is UTF-8 with a byte-order
// mark, each line ended by CR LF, and replaces any earlier file only once it is complete.
// A null grid or a blank path writes nothing. Throws plat::Exception when the file cannot
// be written.
void SaveGridAsTsv(const RequestGridView* grid, const QString& path);
