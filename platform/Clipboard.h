#pragma once

// The clipboard and drag and drop. The program's private formats are MIME types; payloads that only make
// sense inside this process (objects handed over by pointer) are marked with the process id, so a drop
// coming from another program or another running editor is never taken for one.

#include <QByteArray>
#include <QString>

class QMimeData;

namespace MimeFormats {
inline constexpr char kColumns[] = "application/x-vessa-columns";
inline constexpr char kActions[] = "application/x-vessa-actions";
inline constexpr char kTreeItems[] = "application/x-vessa-tree-items";
inline constexpr char kAssignRows[] = "application/x-vessa-assign-rows";
}  // namespace MimeFormats

bool SetClipboardText(const QString& text);
QString ClipboardText();
bool ClipboardHasText();
bool SetClipboardData(const char* mimeType, const QByteArray& bytes);
QByteArray ClipboardData(const char* mimeType);

// Drag payloads: new mime data carrying the bytes (or an in-process object) under a private format.
QMimeData* MakeDragData(const char* mimeType, const QByteArray& bytes);
QMimeData* MakeLocalDragData(const char* mimeType, void* object);
QByteArray DragData(const QMimeData* data, const char* mimeType);
// The object of an in-process payload; null when the data does not carry one of this process.
void* LocalDragObject(const QMimeData* data, const char* mimeType);
