#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>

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

}  // namespace
