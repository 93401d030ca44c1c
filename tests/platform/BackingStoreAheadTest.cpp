#include "EventWaits.h"
#include "platform/BackingStoreAhead.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class StripedWidget : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 8) painter.fillRect(0, y, width(), 4, QColor(0x2F, 0x6D, 0xB5));
    }
};

const QImage* StoreImage(QWidget& window) {
    return dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
}

bool Ends(std::future<void>& pages) {
    return !pages.valid() || pages.wait_for(kWorkWaitLimit) == std::future_status::ready;
}

// A store made ahead has the window's size before the first paint; populating its pages while it holds a
// picture changes no pixel of it; a window without a store is left alone.
TEST(BackingStoreAhead, MakesTheStoreAtTheWindowsSizeAndChangesNoPixel) {
    StripedWidget window;
    window.resize(640, 480);
    window.show();
    std::future<void> pages = MakeBackingStoreAhead(window);
    ASSERT_TRUE(Ends(pages));
    ASSERT_NE(StoreImage(window), nullptr);
    EXPECT_EQ(StoreImage(window)->size(), window.size() * window.devicePixelRatio());

    ASSERT_TRUE(WaitFor([&] { return window.windowHandle()->isExposed(); }));
    window.repaint();
    const QImage painted = StoreImage(window)->copy();
    ASSERT_NE(painted.pixel(0, 0), painted.pixel(0, 5)) << "the stripes are in the store";
    pages = MakeBackingStoreAhead(window);
    ASSERT_TRUE(Ends(pages));
    EXPECT_EQ(*StoreImage(window), painted);

    QWidget neverShown;
    std::future<void> none = MakeBackingStoreAhead(neverShown);
    EXPECT_TRUE(Ends(none));
}

}  // namespace
