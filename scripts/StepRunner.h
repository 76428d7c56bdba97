#pragma once
// The command-script step runner is a part of the main window (TForm1::Advance).
#include "shell/MainWindow.h"
