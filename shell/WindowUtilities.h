#pragma once

// Free functions shared by the user-interface code of every subsystem: messages up the parent chain, texts
// between widgets and the model, memory blocks, small text rules of meta tags, line breaks, the font mode,
// control placement, the remembered folder of the file dialogs and the field titles.
// The memory blocks, text rules and field titles need no widgets: shell/TextRules.cpp defines them.

#include "platform/MemoryBlock.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CColumnInfoArray;
class CText;
class IActionWindow;
struct ColumnRecord;
class QLineEdit;
class QWidget;

// Messages: SendToParents, PostToParents and the message numbers come from platform/WindowMessages.h;
// texts between widgets and the model (TextToCString, CStringToText) from platform/ModelText.h.

// The nearest action editor window among the window and its parents; null when none.
IActionWindow* FindParentActionWindow(QWidget* window);
void SetArrowCursor();

void HtmlEncodeString(QString& text);
void FormatLong(int32_t number, QString& text);
// The number of fields read by scanning the text as "%d": 1 when a number was read.
int ParseInt(const QString& text, int32_t* number);
// Copies at most size - 1 bytes (cut at a character boundary) and a terminating zero; a null buffer is left
// alone, a size below 2 gives the empty string.
void CopyStringToBuffer(const QString& text, char* buffer, int16_t size);
// True when the list holds the text exactly, or else ignoring case.
bool StringListContainsNoCase(const QStringList& list, const QString& text);
// Deletes every object of the list and empties it.
template <typename Object>
void DeleteAllObjects(QList<Object*>& list) {
    qDeleteAll(list);
    list.clear();
}

// Memory blocks: a new block of size + 1 zero-filled bytes holding the bytes (the old block is freed).
void CopyToLocalMemory(const void* bytes, uint32_t size, MemoryHandle& handle);
// A heap copy of the block (nothing, with size 0, for a null handle); the old buffer is freed.
void CopyLocalBufferToHeap(const MemoryHandle& handle, std::unique_ptr<char[]>& buffer, uint32_t& size);
// The block's text up to its first zero; empty for a null handle.
void LocalBufferToString(const MemoryHandle& handle, QString& text);
// A block of length + 1 bytes with the bytes and a terminating zero.
MemoryHandle CopyToGlobalMemory(const void* bytes, uint32_t length);

// Meta-tag and SQL text rules.
void WrapAsMetaTag(QString& text);
// <@NAME> becomes NAME: a text that starts with "<" and ends with ">" loses its first two characters and
// its last one. False (text unchanged) otherwise.
bool UnwrapMetaTag(QString& text);
void StripMatchingQuotes(QString& text);
// The text without the matching quotes around it.
QString Unquoted(QString text);
// The text as one single-quoted meta-tag attribute value: '' when empty; one pair of enclosing quotes is
// dropped and quotes inside become <@SQ> and <@DQ> unless the text holds a meta tag.
void QuoteMetaTagValue(QString& text);
void SpacesToUnderscores(QString& text);
// An identifier with other characters than letters, digits, "_" and "." goes between double quotes, unless
// it names a table of the browser's current data source by a qualified name.
void QuoteIdentifier(QString& text);

// Column records of database actions: column and table unquoted once, then quoted where SQL needs it.
void MakeColumnRecord(ColumnRecord& record, const QString& table, const QString& column, int32_t typeCode);
// Overwrites the record of the same table and column (quotes and case aside), else appends one.
void AddFieldValue(CColumnInfoArray& array, const QString& table, const QString& column, int32_t typeCode);
// A query over two tables or more needs every table named by a join: each join (its left and right table)
// takes one matching name off the list, ignoring case. The names left over are shown by showUnjoined and
// the answer is false.
bool CheckTablesJoined(const QStringList& tables, const QList<std::pair<QString, QString>>& joinTables,
                       const std::function<void(const QStringList&)>& showUnjoined);

// Every LF that no CR precedes gets one.
void NormalizeLineFeeds(QString& text);

// Field limits bound typing, never what is shown: a loaded text longer than the limit is shown and stored
// whole, and a typed or pasted text cut to the limit says so (a single key at the limit only beeps).
// Sets the field's typing limit.
void LimitTyping(QLineEdit* field, int limit);
// Has every line edit in the window say when its limit cuts a typed or pasted text.
void SayWhenTypingIsCut(QWidget* window);
// For a field whose validator cuts typed or pasted text to a limit of its own: WatchCutTyping readies the
// field before the user types, and the validator calls SayTypingWasCut with the limit when it cut.
void WatchCutTyping(QLineEdit* field);
void SayTypingWasCut(QLineEdit* field, int limit);
// Shows the text whole in the field, its typing limit raised to the text's length when that is longer.
void ShowWholeText(QLineEdit* field, const QString& text);

// Language and font mode (from the dialog base units of the application font).
bool IsJapaneseUserLanguage();
bool IsLargeFontMode();
// The space between a window's edge and its controls, and around groups of them, in the font mode.
int WindowMargin();
bool IsExtraLargeFontMode();
// A window width or height given in pixels for the normal font, grown to the application font: by a quarter
// in large-font mode, and at least in step with the font's average character width (for a width) or line
// height (for a height) beyond the ones the sizes were drawn for.
int ScaledToFont(int pixels, Qt::Orientation along);

// The remembered folder of the file dialogs; empty when missing or no longer a folder.
void GetLastDirectory(QString& folder);
// Remembers the folder of a path (its file name dropped, the trailing separator kept).
void SaveLastDirectory(const QString& path);

// Field titles kept in the preferences file under "table.column".
void GetFieldTitle(const QString& table, const QString& column, QString& title);
void SetFieldTitle(const QString& table, const QString& column, const QString& title);

// Control placement in the parent's client coordinates; the margin is 11 in large-font mode, else 9, the gap
// between controls 6, else 5. Flags: 1 stretch to the right edge, 2 stretch to the bottom, 4 double margin at
// the stretched edges, 8 extra top offset, 0x10 start at the parent's left edge, 0x20 end at its right edge,
// 0x40 indent by the margin, 0x80 small vertical adjustment. A height or width of 0 keeps the control's own.
enum LayoutFlags : int {
    kLayoutStretchRight = 0x01,
    kLayoutStretchBottom = 0x02,
    kLayoutDoubleMargin = 0x04,
    kLayoutExtraTop = 0x08,
    kLayoutFromParentLeft = 0x10,
    kLayoutToParentRight = 0x20,
    kLayoutIndent = 0x40,
    kLayoutAdjustVertical = 0x80,
};
void LayoutInsideFrame(QWidget* parent, QWidget* frame, QWidget* control, QWidget* neighbour, int flags,
                       int height, int width);
void LayoutRightOf(QWidget* parent, QWidget* anchor, QWidget* control, QWidget* neighbour, int flags,
                   int height, int width);
void LayoutBelow(QWidget* parent, QWidget* anchor, QWidget* control, QWidget* neighbour, int flags,
                 int height, int width);
// The size a control keeps where a layout gives none: its own, grown to what its content needs, so that a
// font grown since the control was sized cuts no text.
QSize KeptSize(const QWidget* control);
// Moves the dialog's control to (left, top), keeping its width or height (KeptSize) where none is given.
// False, with
// nothing moved, when the control is missing or a given width or height is 0 or less, so that a layout
// can stop where its window became too small.
bool MoveDlgItem(QWidget* dialog, int controlId, int left, int top, std::optional<int> width = std::nullopt,
                 std::optional<int> height = std::nullopt);
void LayoutInsideFrameById(QWidget* dialog, int frameId, int controlId, int neighbourId, int flags,
                           int height, int width);
void LayoutRightOfById(QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags, int height,
                       int width);
void LayoutBelowById(QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags, int height,
                     int width);
