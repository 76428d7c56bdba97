// Qt's Japanese catalogue (installed by tools/install-deps) turns the standard dialogs' texts into
// the program's language while it is installed.
#include "platform/ui/QtTranslation.h"
#include "tests/support/QtApp.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(QtTranslation, TheJapaneseCatalogueTranslatesTheStandardButtonsWhileItLives) {
    testsupport::EnsureQtApplication();
    const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    const auto open = [] { return QCoreApplication::translate("QFileDialog", "&Open"); };
    ASSERT_EQ(yes(), "&Yes");
    {
        const std::unique_ptr<QTranslator> japanese = plat::InstallQtTranslation(QStringLiteral("ja"));
        ASSERT_NE(japanese, nullptr) << "qtbase_ja.qm in " << plat::QtTranslationsFolder().toStdString();
        EXPECT_EQ(yes(), QStringLiteral("はい(&Y)"));
        EXPECT_NE(open(), "&Open");
    }
    EXPECT_EQ(yes(), "&Yes");
    EXPECT_EQ(plat::InstallQtTranslation(QStringLiteral("xx-none")), nullptr);
}
