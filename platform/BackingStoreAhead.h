#pragma once

#include <future>

class QWidget;

// Gives a top-level window whose window-system window exists (shown, or created ahead) its backing store at
// the window's size now, and has the kernel put the store's pages in place on a second thread. The store is
// memory shared with the window system, handed out page by page as something first writes to it: left to the
// first paint, a window filling the screen spends several milliseconds of it in the kernel before it draws
// anything. Populating only maps the pages, so the paint may run at any time beside it. The future ends when
// the pages are in, or at once where there is no store or the kernel cannot populate ahead (the first paint
// then takes the pages as before).
std::future<void> MakeBackingStoreAhead(QWidget& window);
