// The program's style sheet keeps the lists a person reads legible: the picture dialog's file
// lists and a combo box's list show their text with enough contrast to their background.
#include "platform/ui/Style.h"
#include "tests/support/QtApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct ProgramStyle {
    ProgramStyle() {
        testsupport::EnsureQtApplication();
        EXPECT_TRUE(plat::TrySetStyle(QStringLiteral("Windows10 SlateGray"), false));
    }
    ~ProgramStyle() { qApp->setStyleSheet(QString()); }
};

void ExpectReadable(QAbstractItemView* view) {
    view->ensurePolished();
    const QPalette p = view->palette();
    EXPECT_GE(Contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5)
        << view->objectName().toStdString() << ": " << p.color(QPalette::Text).name().toStdString() << " on "
        << p.color(QPalette::Base).name().toStdString();
    EXPECT_GE(Contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 3.0)
        << view->objectName().toStdString();
}

} // namespace

TEST(StyleSheet, TheFileDialogsListsAreReadable) {
    ProgramStyle style;
    // The dialog as the picture choice shows it (Qt's own dialog: there is no desktop one here).
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.ensurePolished();
    const auto views = dialog.findChildren<QAbstractItemView*>();
    ASSERT_GE(views.size(), 3); // the side bar, the list and the detail view
    for (QAbstractItemView* view : views)
        ExpectReadable(view);
}

TEST(StyleSheet, AComboBoxsListIsReadable) {
    ProgramStyle style;
    QComboBox combo;
    combo.addItems({QStringLiteral("取引先管理"), QStringLiteral("顧客管理")});
    combo.ensurePolished();
    ExpectReadable(combo.view());
}
