#include "shell/WindowUtilities.h"

#include "browser/common/CatalogInfo.h"
#include "foundation/Ascii.h"
#include "foundation/CharacterBoundary.h"
#include "foundation/EncodeDecode.h"
#include "foundation/Text.h"
#include "model/FourCC.h"
#include "model/MetaTagQuoting.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/FileException.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "shell/PreferencesFile.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <algorithm>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>
#include <cstring>

using namespace ShellIds;

namespace {

constexpr qsizetype kRecordNameField = 129;  // the name and its zero; the title follows

// The bytes cut to at most limit bytes without splitting a character.
QByteArray CutAtCharacterBoundary(const QByteArray& bytes, qsizetype limit) {
    return bytes.left(
        qsizetype(CharacterBoundaryLength(bytes.constData(), size_t(bytes.size()), size_t(limit))));
}

QByteArray FieldName(const QString& table, const QString& column) {
    return CutAtCharacterBoundary((table + QLatin1Char('.') + column).toUtf8(), kRecordNameField - 1);
}

QString LastDirectoryKey() {
    return LoadResourceString(IDS_REG_EDITOR_KEY) + QLatin1Char('\\') +
           LoadResourceString(IDS_REG_INITIAL_DIRECTORY);
}

// The dialog base units of the application font: the average width of the letters and the line height.
QSize DialogBaseUnits() {
    QFontMetrics metrics(QApplication::font());
    int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int Gap() {
    return IsLargeFontMode() ? 6 : 5;
}
int ExtraTop() {
    return IsLargeFontMode() ? 4 : 3;
}

struct Edges {
    int left, top, right, bottom;
    explicit Edges(const QRect& rect)
        : left(rect.x()), top(rect.y()), right(rect.x() + rect.width()), bottom(rect.y() + rect.height()) {}
};

void MoveControl(QWidget* control, int left, int top, int right, int bottom) {
    control->setGeometry(left, top, right - left, bottom - top);
    control->update();
}

int Width(QWidget* control, int width) {
    return width ? width : control->width();
}
int Height(QWidget* control, int height) {
    return height ? height : control->height();
}
int NeighbourRoom(QWidget* neighbour) {
    return neighbour ? neighbour->width() + Gap() : 0;
}
int StretchMargin(int flags) {
    return WindowMargin() + ((flags & kLayoutDoubleMargin) ? WindowMargin() : 0);
}

}  // namespace

IActionWindow* FindParentActionWindow(QWidget* window) {
    for (QWidget* current = window; current; current = current->parentWidget())
        if (auto* actionWindow = dynamic_cast<IActionWindow*>(current)) return actionWindow;
    return nullptr;
}

void SetArrowCursor() {
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
}

void HtmlEncodeString(QString& text) {
    CText encoded;
    if (!CStringToText(text, encoded)) return;
    TEncodeDecode(&encoded).Encode(EncodingHtml);
    TextToCString(encoded, text);
}

void FormatLong(int32_t number, QString& text) {
    text = QString::number(number);
}

int ParseInt(const QString& text, int32_t* number) {
    return ScanInt32(text, number);
}

void CopyStringToBuffer(const QString& text, char* buffer, int16_t size) {
    if (!buffer) return;
    if (size < 1) return;
    QByteArray bytes = size < 2 ? QByteArray() : CutAtCharacterBoundary(text.toUtf8(), size - 1);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

bool StringListContainsNoCase(const QStringList& list, const QString& text) {
    return list.contains(text) || list.contains(text, Qt::CaseInsensitive);
}

void CopyToLocalMemory(const void* bytes, uint32_t size, MemoryHandle& handle) {
    handle = std::make_unique<QByteArray>(qsizetype(size) + 1, '\0');
    if (size) std::memcpy(handle->data(), bytes, size);
}

void CopyLocalBufferToHeap(const MemoryHandle& handle, std::unique_ptr<char[]>& buffer, uint32_t& size) {
    buffer.reset();
    size = handle ? uint32_t(handle->size()) : 0;
    if (size == 0) return;
    buffer = std::make_unique<char[]>(size);
    std::memcpy(buffer.get(), handle->constData(), size);
}

void LocalBufferToString(const MemoryHandle& handle, QString& text) {
    text = handle ? DecodeModelText(RecordName(*handle)) : QString();
}

MemoryHandle CopyToGlobalMemory(const void* bytes, uint32_t length) {
    MemoryHandle handle;
    CopyToLocalMemory(bytes, length, handle);
    return handle;
}

void WrapAsMetaTag(QString& text) {
    text = QStringLiteral("<@") + text + QLatin1Char('>');
}

bool UnwrapMetaTag(QString& text) {
    if (text.isEmpty() || !text.startsWith(QLatin1Char('<')) || !text.endsWith(QLatin1Char('>')))
        return false;
    text = text.size() < 3 ? QString() : text.mid(2, text.size() - 3);
    return true;
}

void StripMatchingQuotes(QString& text) {
    if (text.size() < 2) return;
    QChar first = text.front();
    if ((first == '\'' || first == '"') && text.back() == first) text = text.mid(1, text.size() - 2);
}

QString Unquoted(QString text) {
    StripMatchingQuotes(text);
    return text;
}

namespace {

bool IsPlainIdentifier(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u > 127 || IsAsciiAlphaNumeric(static_cast<char>(u)) || u == '_' || u == '.';
    });
}

// Copies the text into a fixed field of a column record, cut at a whole character.
void CopyToField(const QString& text, char (&field)[128]) {
    const QByteArray bytes = CutAtCharacterBoundary(text.toUtf8(), sizeof(field) - 1);
    memcpy(field, bytes.constData(), size_t(bytes.size()));
    field[bytes.size()] = '\0';
}

QString Unquoted(const char* field) {
    QString text = QString::fromUtf8(field);
    StripMatchingQuotes(text);
    return text;
}

}  // namespace

void QuoteIdentifier(QString& text) {
    if (text.isEmpty() || IsPlainIdentifier(text)) return;
    const CTableInfo* table = FindCurrentTable(text);
    if (table != nullptr && table->GetName().compare(text, Qt::CaseInsensitive) != 0) return;
    text = QLatin1Char('"') + text + QLatin1Char('"');
}

void MakeColumnRecord(ColumnRecord& record, const QString& table, const QString& column, int32_t typeCode) {
    record = ColumnRecord{};
    for (const auto& [text, field] : {std::pair{column, &record.column}, std::pair{table, &record.table}}) {
        QString name = text;
        StripMatchingQuotes(name);
        QuoteIdentifier(name);
        CopyToField(name, *field);
    }
    record.typeCode = uint32_t(typeCode);
    record.flag1 = 1;
    record.mode = typeCode == int32_t(FourCC("rowi")) ? 3 : 0;
}

void AddFieldValue(CColumnInfoArray& array, const QString& table, const QString& column, int32_t typeCode) {
    if (typeCode == -1 && !column.isEmpty()) typeCode = int32_t(FourCC("!CST"));
    ColumnRecord record;
    MakeColumnRecord(record, table, column, typeCode);
    QString wantedTable = table, wantedColumn = column;
    StripMatchingQuotes(wantedTable);
    StripMatchingQuotes(wantedColumn);
    for (uint32_t index = 0; index < array.GetCount(); ++index) {
        ColumnRecord existing;
        array.GetAt(index, existing);
        if (Unquoted(existing.table).compare(wantedTable, Qt::CaseInsensitive) == 0 &&
            Unquoted(existing.column).compare(wantedColumn, Qt::CaseInsensitive) == 0) {
            array.SetAt(index, record);
            return;
        }
    }
    array.Add(record);
}

bool CheckTablesJoined(const QStringList& tables, const QList<std::pair<QString, QString>>& joinTables,
                       const std::function<void(const QStringList&)>& showUnjoined) {
    if (tables.size() < 2) return true;
    QStringList unjoined = tables;
    const auto removeFirst = [&unjoined](const QString& name) {
        for (qsizetype index = 0; index < unjoined.size(); ++index) {
            if (unjoined[index].compare(name, Qt::CaseInsensitive) == 0) {
                unjoined.removeAt(index);
                return;
            }
        }
    };
    for (const auto& [left, right] : joinTables) {
        removeFirst(left);
        removeFirst(right);
    }
    if (unjoined.isEmpty()) return true;
    if (showUnjoined) showUnjoined(unjoined);
    return false;
}

void QuoteMetaTagValue(QString& text) {
    CText value;
    if (!CStringToText(text, value)) return;
    QuoteCalcOperand(value);
    TextToCString(value, text);
}

void SpacesToUnderscores(QString& text) {
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

void NormalizeLineFeeds(QString& text) {
    QString result;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) result += QLatin1Char('\r');
        result += text[at];
    }
    text = result;
}

namespace {

constexpr int kDefaultTypingLimit = 32767;
const char kTypingLimit[] = "vessaTypingLimit";

int TypingLimitOf(const QLineEdit* field) {
    const QVariant limit = field->property(kTypingLimit);
    return limit.isValid() ? limit.toInt() : kDefaultTypingLimit;
}

// Tells the user when the field's limit cut what was typed or pasted into it. A single key pressed at the
// limit only beeps, as in any edit field.
class CutInputWatcher : public QObject {
  public:
    explicit CutInputWatcher(QLineEdit* field) : QObject(field) {
        setObjectName(QStringLiteral("CutInputWatcher"));
        field->installEventFilter(this);
        connect(field, &QLineEdit::inputRejected, this, [this, field] { SayCut(field->maxLength()); });
        connect(field, &QLineEdit::textChanged, this, [field] { RestoreLimit(field); });
    }

    // The field's input was cut to the limit.
    void SayCut(int limit) {
        if (singleKey_) {
            QApplication::beep();
            return;
        }
        // After the edit the field is handling: a message box now would run inside it.
        QMetaObject::invokeMethod(
            this,
            [field = static_cast<QWidget*>(parent()), limit] {
                NoticeFor(
                    field,
                    QStringLiteral("The text was cut to the field's limit of %1 characters.").arg(limit),
                    MB_ICONWARNING);
            },
            Qt::QueuedConnection);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        singleKey_ = key != nullptr && !key->matches(QKeySequence::Paste) && key->text().size() == 1;
        return QObject::eventFilter(watched, event);
    }

  private:
    // A text shown whole beyond the limit may be edited but not grown; once within the limit, the limit
    // holds again.
    static void RestoreLimit(QLineEdit* field) {
        const int limit = TypingLimitOf(field);
        if (field->maxLength() <= limit || field->text().size() > limit) return;
        const int cursor = field->cursorPosition();
        field->setMaxLength(limit);
        field->setCursorPosition(cursor);
    }

    bool singleKey_ = false;
};

CutInputWatcher* WatchCutInput(QLineEdit* field) {
    auto* watcher =
        field->findChild<CutInputWatcher*>(QStringLiteral("CutInputWatcher"), Qt::FindDirectChildrenOnly);
    return watcher != nullptr ? watcher : new CutInputWatcher(field);
}

}  // namespace

void LimitTyping(QLineEdit* field, int limit) {
    field->setProperty(kTypingLimit, limit);
    field->setMaxLength(std::max<int>(limit, int(field->text().size())));
    WatchCutInput(field);
}

void SayWhenTypingIsCut(QWidget* window) {
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) WatchCutInput(field);
}

void WatchCutTyping(QLineEdit* field) {
    WatchCutInput(field);
}

void SayTypingWasCut(QLineEdit* field, int limit) {
    WatchCutInput(field)->SayCut(limit);
}

void ShowWholeText(QLineEdit* field, const QString& text) {
    WatchCutInput(field);
    field->setMaxLength(std::max<int>(TypingLimitOf(field), int(text.size())));
    field->setText(text);
}

bool IsJapaneseUserLanguage() {
    return QLocale::system().language() == QLocale::Japanese;
}

bool IsLargeFontMode() {
    return DialogBaseUnits().width() > 8;
}

bool IsExtraLargeFontMode() {
    return DialogBaseUnits().height() > 16;
}

int ScaledToFont(int pixels, Qt::Orientation along) {
    constexpr QSize kDrawnForUnits{7, 14};
    const QSize units = DialogBaseUnits();
    const double modeScale = IsLargeFontMode() ? 1.25 : 1.0;
    const double fontScale = along == Qt::Horizontal ? double(units.width()) / kDrawnForUnits.width()
                                                     : double(units.height()) / kDrawnForUnits.height();
    return int(pixels * std::max(modeScale, fontScale));
}

void GetLastDirectory(QString& folder) {
    folder.clear();
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, LastDirectoryKey(), KEY_READ, &key) != ERROR_SUCCESS) return;
    QString stored;
    if (RegistryQueryString(key, LoadResourceString(IDS_REG_LAST_DIRECTORY), &stored) == ERROR_SUCCESS &&
        !stored.isEmpty() && QFileInfo(stored).isDir())
        folder = stored;
    RegistryCloseKey(key);
}

void SaveLastDirectory(const QString& path) {
    qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString folder = path.left(separator + 1);
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, LastDirectoryKey(), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegistrySetString(key, LoadResourceString(IDS_REG_LAST_DIRECTORY), folder);
    RegistryCloseKey(key);
}

void GetFieldTitle(const QString& table, const QString& column, QString& title) {
    QString stored;
    CPreferencesFile preferences;
    if (preferences.OpenForUser()) {
        MemoryHandle block;
        if (preferences.FindNamedRecord(CPreferencesFile::kFieldTitleKey, FieldName(table, column), block) &&
            block->size() > kRecordNameField)
            stored = DecodeModelText(RecordName(block->mid(kRecordNameField)));
        preferences.CloseFile();
    }
    if (!stored.isEmpty()) {
        title = stored;
    } else if (title.isEmpty()) {
        title = column;
        title.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (!title.isEmpty() && title[0].unicode() >= 1 && title[0].unicode() <= 127)
            title[0] = title[0].toUpper();
    }
}

void SetFieldTitle(const QString& table, const QString& column, const QString& title) {
    QByteArray name = FieldName(table, column);
    try {
        CPreferencesFile remover;
        remover.RemoveRecord(CPreferencesFile::kFieldTitleKey, name);
    } catch (const FileException&) {
        // The lookup takes the last record of a name, so the new title still wins over the old one.
    }
    CPreferencesFile preferences;
    if (!preferences.OpenForUser()) return;
    QByteArray record(kRecordNameField, '\0');
    std::memcpy(record.data(), name.constData(), size_t(name.size()));
    record += title.toUtf8();
    record += '\0';
    MemoryHandle block;
    CopyToLocalMemory(record.constData(), uint32_t(record.size()), block);
    preferences.AppendRecord(CPreferencesFile::kFieldTitleKey, block, 1);
    preferences.CloseFile();
}

void LayoutInsideFrame(QWidget*, QWidget* frame, QWidget* control, QWidget* neighbour, int flags, int height,
                       int width) {
    Edges f(frame->geometry());
    int left = f.left + WindowMargin();
    int right = (flags & kLayoutStretchRight) ? f.right - WindowMargin() - NeighbourRoom(neighbour)
                                              : left + Width(control, width);
    int top = f.top + (IsLargeFontMode() ? 21 : 17) + ((flags & kLayoutAdjustVertical) ? 2 : 0) +
              ((flags & kLayoutExtraTop) ? ExtraTop() : 0);
    int bottom = (flags & kLayoutStretchBottom) ? f.bottom - WindowMargin() : top + Height(control, height);
    MoveControl(control, left, top, right, bottom);
}

void LayoutRightOf(QWidget* parent, QWidget* anchor, QWidget* control, QWidget* neighbour, int flags,
                   int height, int width) {
    Edges a(anchor->geometry()), p(parent->rect());
    int left = a.right + Gap();
    int right = (flags & kLayoutStretchRight) ? p.right - StretchMargin(flags) - NeighbourRoom(neighbour)
                                              : left + Width(control, width);
    int top = a.top - ((flags & kLayoutAdjustVertical) ? 2 : 0);
    int bottom =
        (flags & kLayoutStretchBottom) ? p.bottom - StretchMargin(flags) : top + Height(control, height);
    MoveControl(control, left, top, right, bottom);
}

void LayoutBelow(QWidget* parent, QWidget* anchor, QWidget* control, QWidget* neighbour, int flags,
                 int height, int width) {
    Edges a(anchor->geometry()), p(parent->rect());
    int left = (flags & kLayoutFromParentLeft) ? p.left
               : (flags & kLayoutIndent)       ? a.left + WindowMargin()
                                               : a.left;
    int right = (flags & kLayoutToParentRight)  ? p.right
                : (flags & kLayoutStretchRight) ? p.right - StretchMargin(flags) - NeighbourRoom(neighbour)
                                                : left + Width(control, width);
    int top = a.bottom + Gap() + ((flags & kLayoutAdjustVertical) ? 2 : 0) +
              ((flags & kLayoutExtraTop) ? ExtraTop() : 0);
    int bottom =
        (flags & kLayoutStretchBottom) ? p.bottom - StretchMargin(flags) : top + Height(control, height);
    MoveControl(control, left, top, right, bottom);
}

namespace {

using Layout = void (*)(QWidget*, QWidget*, QWidget*, QWidget*, int, int, int);

void LayoutById(Layout layout, QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags,
                int height, int width) {
    QWidget* anchor = FindControl(dialog, anchorId);
    QWidget* control = FindControl(dialog, controlId);
    if (!anchor || !control) return;
    layout(dialog, anchor, control, FindControl(dialog, neighbourId), flags, height, width);
}

}  // namespace

QSize KeptSize(const QWidget* control) {
    return control->size().expandedTo(control->minimumSizeHint());
}

bool MoveDlgItem(QWidget* dialog, int controlId, int left, int top, std::optional<int> width,
                 std::optional<int> height) {
    QWidget* control = FindControl(dialog, controlId);
    if (!control || (width && *width <= 0) || (height && *height <= 0)) return false;
    const QSize kept = KeptSize(control);
    control->setGeometry(left, top, width.value_or(kept.width()), height.value_or(kept.height()));
    return true;
}

void LayoutInsideFrameById(QWidget* dialog, int frameId, int controlId, int neighbourId, int flags,
                           int height, int width) {
    LayoutById(LayoutInsideFrame, dialog, frameId, controlId, neighbourId, flags, height, width);
}

void LayoutRightOfById(QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags, int height,
                       int width) {
    LayoutById(LayoutRightOf, dialog, anchorId, controlId, neighbourId, flags, height, width);
}

void LayoutBelowById(QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags, int height,
                     int width) {
    LayoutById(LayoutBelow, dialog, anchorId, controlId, neighbourId, flags, height, width);
}

int WindowMargin() {
    return IsLargeFontMode() ? 11 : 9;
}
