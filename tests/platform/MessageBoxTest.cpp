#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

namespace {

// A style that puts icons on dialog buttons, as some desktops' styles do.
class IconButtonsStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

TEST(MessageBoxTest, ButtonsCarryNoIconsEvenWhereTheStyleAddsThem) {
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new IconButtonsStyle(QStyleFactory::create(styleName)));
    int iconsShown = -1;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        iconsShown = 0;
        for (QAbstractButton* button : box->buttons()) iconsShown += button->icon().isNull() ? 0 : 1;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Save the changes?"), MB_YESNOCANCEL), IDCANCEL);
    QApplication::setStyle(QStyleFactory::create(styleName));
    EXPECT_EQ(iconsShown, 0) << "No and Cancel would share one icon";
}

// Enter answers the button the style names as default, the first one otherwise.
TEST(MessageBoxTest, EnterAnswersTheDefaultButton) {
    const struct {
        uint32_t style;
        int answer;
    } cases[] = {
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_OK, IDOK},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &enter);
            }
        });
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Remove it?"), c.style | MB_ICONQUESTION), c.answer)
            << c.style;
    }
}

// A box with a check box shows it as offered and hands back what the user ticked, after either answer.
TEST(MessageBoxTest, CheckBoxStateIsReadBackAfterEitherAnswer) {
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        MessageBoxCheck check{QStringLiteral("&Apply to all"), true};
        QString shownText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->checkBox() == nullptr) return;
            shownText = box->checkBox()->text();
            box->checkBox()->setChecked(true);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
        });
        const int answer =
            ShowMessageBox(QStringLiteral("Convert it?"), MB_YESNO, nullptr, QString(), &check);
        EXPECT_EQ(answer, key == Qt::Key_Return ? IDYES : IDNO);
        EXPECT_EQ(shownText, "&Apply to all");
        EXPECT_TRUE(check.checked) << key;
    }
    MessageBoxCheck disabled{QStringLiteral("&Apply to all"), false};
    bool enabled = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->checkBox() == nullptr) return;
        enabled = box->checkBox()->isEnabled();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Convert it?"), MB_YESNO, nullptr, QString(), &disabled), IDNO);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(disabled.checked);
}

// The window a question belongs to can close while the question is open (a deferred close run by the
// box's own event loop): the box goes with it, once, and the question counts as turned down.
TEST(MessageBoxTest, AWindowClosedWhileItsQuestionIsOpenTurnsTheQuestionDown) {
    const struct {
        uint32_t style;
        int answer;
    } cases[] = {{MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}};
    for (const auto& c : cases) {
        auto* window = new QWidget;
        QPointer<QWidget> closing = window;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            asked = QApplication::activeModalWidget() != nullptr;
            closing->deleteLater();
        });
        MessageBoxCheck check{QStringLiteral("&Apply to all"), false};
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Convert it?"), c.style, window, QString(), &check), c.answer);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(closing.isNull());
        EXPECT_FALSE(check.checked);
    }
}

}  // namespace
