#pragma once
// Qt's own translations of its standard dialogs (the file dialog, the message-box buttons).
#include <QString>
#include <QTranslator>
#include <memory>

namespace plat {

// Loads "qtbase_" + language from Qt's translations folder and installs it in the application
// while the object lives; nullptr when that catalogue is not installed (the dialogs stay in
// English).
std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language);

// The folder Qt's translations are installed in.
QString QtTranslationsFolder();

} // namespace plat
