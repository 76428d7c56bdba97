/*
 * Finds Qt's translation catalogue for a language and installs it in the application.
 */
#include "platform/ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace plat {

QString QtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language) {
    auto translator = std::make_unique<QTranslator>();
    // Either failure returns early, and the unique_ptr then destroys the translator, so no
    // half-installed one remains.
    if (!translator->load(QStringLiteral("qtbase_") + language, QtTranslationsFolder()) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace plat
