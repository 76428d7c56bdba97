#pragma once
// The standard reason phrase of an HTTP status code (HTTP/2 replies carry none of their own).
#include <QString>

namespace plat::http {

// "Unauthorized" for 401 and so on; empty text for a code without a standard phrase.
QString ReasonPhrase(int status);

} // namespace plat::http
