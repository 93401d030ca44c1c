/*
 * Wraps the clipboard and drag payloads around one representation: bytes stored under a MIME type.
 * The clipboard functions reuse MakeDragData and DragData, and fall back to false or an empty
 * value when there is no clipboard object. In-process objects travel as a raw pointer tagged with
 * the process id, which LocalDragObject checks before giving the pointer back.
 */
#include "platform/Clipboard.h"

#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstring>

namespace {

QClipboard* Board() {
    return QGuiApplication::clipboard();
}

struct LocalPayload {
    pid_t process;
    void* object;
};

}  // namespace

bool SetClipboardText(const QString& text) {
    if (!Board()) return false;
    Board()->setText(text);
    return true;
}

QString ClipboardText() {
    return Board() ? Board()->text() : QString();
}

bool ClipboardHasText() {
    const QMimeData* data = Board() ? Board()->mimeData() : nullptr;
    return data && data->hasText();
}

bool SetClipboardData(const char* mimeType, const QByteArray& bytes) {
    if (!Board()) return false;
    // The clipboard takes ownership of the mime data.
    Board()->setMimeData(MakeDragData(mimeType, bytes));
    return true;
}

QByteArray ClipboardData(const char* mimeType) {
    return Board() ? DragData(Board()->mimeData(), mimeType) : QByteArray();
}

QMimeData* MakeDragData(const char* mimeType, const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), bytes);
    return data;
}

// Only the address is copied, so the object must stay alive until the drop has been handled.
QMimeData* MakeLocalDragData(const char* mimeType, void* object) {
    LocalPayload payload{getpid(), object};
    return MakeDragData(mimeType, QByteArray(reinterpret_cast<const char*>(&payload), sizeof payload));
}

QByteArray DragData(const QMimeData* data, const char* mimeType) {
    return data ? data->data(QString::fromLatin1(mimeType)) : QByteArray();
}

void* LocalDragObject(const QMimeData* data, const char* mimeType) {
    QByteArray bytes = DragData(data, mimeType);
    // The size check comes first because the bytes may come from another program; memcpy then
    // avoids relying on their alignment.
    if (bytes.size() != sizeof(LocalPayload)) return nullptr;
    LocalPayload payload;
    std::memcpy(&payload, bytes.constData(), sizeof payload);
    return payload.process == getpid() ? payload.object : nullptr;
}
