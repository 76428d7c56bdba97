#pragma once
// The id of a DevTools reply, read by the three rules its readers rely on.
#include "platform/json/Json.h"

#include <QString>

// The "id" member's text as a 32-bit integer (a JSON number, or a string of digits);
// false when there is no such member or its text is no integer. The pending-reply table
// and the capture writer read ids this way.
bool ReplyIdOf(const plat::json::Value& message, int* id);

// The "id" of the message when it is a JSON number within 64 bits; -1 when the message is
// no reply (not JSON, no id, an id of another kind). The set-up reads past events this way.
long long NumericReplyId(const QString& message);

// True when the "id" member's text is exactly the id's decimal text (a direct read of the
// socket before the reader thread runs).
bool ReplyIdTextIs(const plat::json::Value& message, int id);
