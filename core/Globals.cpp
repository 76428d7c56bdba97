/*
 * Defines the log's file switch, which starts at 0, off.
 */
#include "core/Globals.h"

std::atomic<int> g_SaveLog{0};
