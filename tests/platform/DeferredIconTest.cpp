#include "platform/DeferredIcon.h"
#include "platform/QtTestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <atomic>
#include <thread>

namespace {

QImage Image(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

TEST(DeferredIcon, IsMadeOnceWhenFirstNeededAndDrawsAsTheIconItStandsFor) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    int loads = 0;
    QIcon icon = DeferredIcon([&] {
        ++loads;
        return QIcon(red);
    });
    QIcon copy = icon;
    EXPECT_EQ(loads, 0) << "making and copying the icon loads nothing";
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(Image(icon), red.toImage());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Image(copy), red.toImage()) << "a copy made before the load shares it";
    EXPECT_EQ(loads, 1);

    QIcon missing = DeferredIcon([] { return QIcon(); });
    EXPECT_TRUE(missing.isNull()) << "an icon that turns out missing says so";
}

// Drawn ahead, an icon is made once, on the other thread, and then draws here, through every copy, as the
// icon it stands for without being made again; a null icon among them is passed over.
TEST(DeferredIcon, DrawnAheadItIsMadeOnTheOtherThreadOnceForEveryCopy) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    std::atomic<int> loads = 0;
    std::thread::id madeOn;
    QIcon icon = DeferredIcon([&] {
        ++loads;
        madeOn = std::this_thread::get_id();
        return QIcon(red);
    });
    const QIcon copy = icon;
    DrawIconsAhead({icon, QIcon()}, QSize(16, 16), 1.0).wait();
    EXPECT_EQ(loads, 1);
    EXPECT_NE(madeOn, std::this_thread::get_id());
    EXPECT_EQ(Image(copy), red.toImage());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(loads, 1);
}

// The style's standard icons draw as the base style's, whether made without an option, with a plain one or
// with a derived one (which is not deferred; a dock title button's icon is kept for the look asked for).
TEST(DeferredIcon, TheStyleGivesTheBaseStylesStandardIcons) {
    std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_NE(base, nullptr);
    DeferredIconStyle style(QStringLiteral("fusion"));
    QStyleOption plain;
    QStyleOptionButton button;
    const QStyleOption* options[] = {nullptr, &plain, &button};
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarCloseButton,
          QStyle::SP_TitleBarNormalButton, QStyle::SP_DialogOkButton}) {
        for (const QStyleOption* option : options) {
            SCOPED_TRACE(testing::Message() << which << (option ? option->type : -1));
            const QIcon expected = base->standardIcon(which, option, nullptr);
            const QIcon icon = style.standardIcon(which, option, nullptr);
            EXPECT_EQ(icon.isNull(), expected.isNull());
            EXPECT_EQ(Image(icon), Image(expected));
        }
    }
}

}  // namespace
