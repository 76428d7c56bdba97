/*
 * Defines the process-wide key variable, which starts out empty.
 */
#include "filings/ChatApiKey.h"

QString g_ChatApiKey;
