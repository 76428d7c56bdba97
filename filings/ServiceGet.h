#pragma once
// One GET of the filings service: its body held or written straight into a file, and what its
// status and its failure come to for the report run.
#include "filings/DocumentArchive.h"
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Where a GET of the filings service puts its body and how its status line is labelled.
struct FilingsGet {
    QString label;           // the status line is "<label> HTTP=<status>"
    QString file;            // empty: the body is held (up to the request's maxBodyBytes)
    qint64 maxFileBytes = 0; // a body written into file is refused past this (0: no cap)
};

// Runs the GET. A reply of status 200 gives its body (empty when it went into the file; the part
// files that a killed download left beside the file are removed first); any other status gives
// nullopt after the line "<label> HTTP=<status>", the file untouched. A failed request throws
// plat::Exception with why: the transport's text, a note that the program is closing for a request
// its cancel check ended, or "Cannot create file "<file>". <reason>" when the file cannot be written.
std::optional<QByteArray> GetFromFilings(const plat::http::Request& request, const FilingsGet& get,
                                         const plat::http::CancelCheck& cancelled, const NoteLine& log);
