#pragma once
// What follows every load of the controlled page.
#include <QString>
#include <QStringList>

class TForm1;

extern QString g_PageText; // the last loaded page's text, CR LF line ends

// The script that copies the tokens into window.__GV.
QString TokenScript(const QStringList* tokens);

// Routes one DevTools message by its own members (the window procedure's work).
void RouteCDPMessage(TForm1* form, const QString& text);
