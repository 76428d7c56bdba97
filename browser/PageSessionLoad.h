#pragma once
// The tokens as the page gets them after every load (see PageSession::OnLoadEventFired).
#include <QString>
#include <QStringList>

// The script that copies the tokens into window.__GV.
QString TokenScript(const QStringList* tokens);
