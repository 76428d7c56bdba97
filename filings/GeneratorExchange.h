#pragma once
// What the page generator hands the filings window object for a page generation and takes back
// from it. The window holds one for as long as it lives: every run overwrites what it sets, and a
// value stays until it is overwritten. The report run reads none of it.
#include <QString>

struct GeneratorExchange {
    // Set by the generator run before each page generation.
    QString FChatApiKey;   // the page request's key
    QString FOutputFolder; // the folder of the generated page
    QString FModelName;    // the page request's model
    QString FPageKind;     // "card", "list" or empty
    // Written by the page generation from the model's answer.
    QString FGeneratedSql;
    QString FField1Caption;
    QString FField1Name;
    QString FField2Caption;
    QString FField2Name;
};
