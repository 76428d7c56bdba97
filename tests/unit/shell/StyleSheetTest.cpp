// The program's style sheet keeps the lists a person reads legible: the picture dialog's file
// lists and a combo box's list show their text with enough contrast to their background.
#include "platform/ui/Style.h"
#include "tests/support/QtApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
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

// The style sheet as the program carries it.
QString StyleText() {
    QFile file(QStringLiteral(":/resources/windows10slategray.qss"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    text.remove(
        QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    return text;
}

// The first colour ("#rrggbb") of the property in the rule whose selector list holds the
// selector; an invalid colour when there is none.
QColor StyleColor(const QString& selector, const QString& property) {
    static const QString style = StyleText();
    for (const QString& rule : style.split(u'}')) {
        const qsizetype open = rule.indexOf(u'{');
        if (open < 0)
            continue;
        QStringList selectors = rule.left(open).split(u',');
        for (QString& each : selectors)
            each = each.trimmed();
        if (!selectors.contains(selector))
            continue;
        for (const QString& declaration : rule.mid(open + 1).split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0 || declaration.left(colon).trimmed() != property)
                continue;
            const QRegularExpressionMatch hex =
                QRegularExpression(QStringLiteral("#[0-9a-fA-F]{6}")).match(declaration.mid(colon + 1));
            if (hex.hasMatch())
                return QColor(hex.captured());
        }
    }
    return {};
}

} // namespace

// Every state of every control the style draws: text at 4.5:1 against what is behind it, a
// control's edge, mark or handle at 3:1 (WCAG's minimums).
TEST(StyleSheet, TextAndControlsStandOutFromWhatIsBehindThem) {
    const QString window = "QMainWindow", panel = "QFrame#Panel1", field = "QLineEdit",
                  button = "QPushButton", radio = "QRadioButton::indicator",
                  list = "QFileDialog QAbstractItemView";
    const struct {
        const char* what;
        QString foreSelector, foreProperty, backSelector, backProperty;
        double minimum;
    } pairs[] = {
        {"text on the window", "QWidget", "color", window, "background-color", 4.5},
        {"text on a panel", "QWidget", "color", panel, "background-color", 4.5},
        {"field text", field, "color", field, "background-color", 4.5},
        {"selected field text", field, "selection-color", field, "selection-background-color", 4.5},
        {"field edge on the window", field, "border", window, "background-color", 3},
        {"field edge on a panel", field, "border", panel, "background-color", 3},
        {"button text", button, "color", button, "background-color", 4.5},
        {"button text, hovered", button, "color", "QPushButton:hover", "background-color", 4.5},
        {"button text, pressed", button, "color", "QPushButton:pressed", "background-color", 4.5},
        {"button edge on the window", button, "border", window, "background-color", 3},
        {"button edge on a panel", button, "border", panel, "background-color", 3},
        {"unchecked radio ring on a panel", radio, "border", panel, "background-color", 3},
        {"unchecked radio ring on the window", radio, "border", window, "background-color", 3},
        {"checked radio mark", "QRadioButton::indicator:checked", "background-color", radio,
         "background-color", 3},
        {"grid text", "QTableWidget", "color", "QTableWidget", "background-color", 4.5},
        {"grid text, alternate row", "QTableWidget", "color", "QTableWidget", "alternate-background-color",
         4.5},
        {"grid header text", "QHeaderView::section", "color", "QHeaderView::section", "background-color",
         4.5},
        {"status bar text", "QStatusBar", "color", "QStatusBar", "background-color", 4.5},
        {"progress against its trough", "QProgressBar::chunk", "background-color", "QProgressBar",
         "background-color", 3},
        {"menu text", "QMenu", "color", "QMenu", "background-color", 4.5},
        {"selected menu text", "QMenu::item:selected", "color", "QMenu::item:selected", "background-color",
         4.5},
        {"scroll bar handle", "QScrollBar::handle:vertical", "background", "QScrollBar:vertical",
         "background", 3},
        {"list text", list, "color", list, "background-color", 4.5},
        {"list text, alternate row", list, "color", list, "alternate-background-color", 4.5},
        {"selected list text", list, "selection-color", list, "selection-background-color", 4.5},
    };
    for (const auto& p : pairs) {
        const QColor fore = StyleColor(p.foreSelector, p.foreProperty);
        const QColor back = StyleColor(p.backSelector, p.backProperty);
        if (!fore.isValid() || !back.isValid()) {
            ADD_FAILURE() << p.what << ": a colour the style does not set";
            continue;
        }
        EXPECT_GE(Contrast(fore, back), p.minimum)
            << p.what << ": " << fore.name().toStdString() << " on " << back.name().toStdString();
    }
}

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
