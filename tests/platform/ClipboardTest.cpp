/*
 * Checks that clipboard data reads back as it was set, and that a dragged in-process object comes
 * back only for its own format and process id.
 */
#include "platform/Clipboard.h"
#include "platform/QtTestEnvironment.h"

#include <unistd.h>
#include <QMimeData>
#include <cstring>
#include <memory>

namespace {

TEST(Clipboard, TextAndPrivateFormats) {
    ASSERT_TRUE(SetClipboardText("copied"));
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(ClipboardText(), "copied");
    ASSERT_TRUE(SetClipboardData(MimeFormats::kColumns, "payload"));
    EXPECT_EQ(ClipboardData(MimeFormats::kColumns), "payload");
    // Setting the private format replaced the clipboard's contents, so the earlier text is gone.
    EXPECT_FALSE(ClipboardHasText());
}

TEST(DragData, InProcessObjectsAreOnlyTakenFromThisProcess) {
    int object = 0;
    std::unique_ptr<QMimeData> data(MakeLocalDragData(MimeFormats::kActions, &object));
    EXPECT_EQ(LocalDragObject(data.get(), MimeFormats::kActions), &object);
    EXPECT_EQ(LocalDragObject(data.get(), MimeFormats::kColumns), nullptr) << "another format";

    QByteArray foreign = DragData(data.get(), MimeFormats::kActions);
    // The payload starts with the sender's process id. With another id in those four bytes the
    // object must be refused, as a pointer has meaning only in its own address space.
    qint32 otherProcess = getpid() + 1;
    std::memcpy(foreign.data(), &otherProcess, sizeof otherProcess);
    std::unique_ptr<QMimeData> fromElsewhere(MakeDragData(MimeFormats::kActions, foreign));
    EXPECT_EQ(LocalDragObject(fromElsewhere.get(), MimeFormats::kActions), nullptr);
    std::unique_ptr<QMimeData> truncated(MakeDragData(MimeFormats::kActions, "short"));
    EXPECT_EQ(LocalDragObject(truncated.get(), MimeFormats::kActions), nullptr);
    EXPECT_EQ(LocalDragObject(nullptr, MimeFormats::kActions), nullptr);
}

}  // namespace
