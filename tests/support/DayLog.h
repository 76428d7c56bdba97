#pragma once
// The day's log files that a program run writes into its folder's log/.
#include <QString>

namespace testsupport {

// The text of every day's log ("log/yyyymmdd.txt", the data logs left out) of the program
// folder, oldest first: the name a run takes depends on the day it started, so a run that
// crosses midnight is found as well.
QString DayLogText(const QString& programFolder);

} // namespace testsupport
