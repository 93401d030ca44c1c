#include "actions/EditorTextFields.h"

#include "actions/ActionWindow.h"
#include "actions/resources/ActionIds.h"
#include "controls/GridListCtrl.h"
#include "foundation/Text.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"
#include "shell/PropertyPage.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// The field's text as it was last shown or stored: a field that still shows it is unedited.
const char kKeptFieldText[] = "vessaKeptFieldText";
// The line end of the text the field shows, which an edited text is stored with.
const char kStoredLineEnd[] = "vessaStoredLineEnd";

QString DefaultLineEnd(bool storedWithCr) {
    return storedWithCr ? QStringLiteral("\r") : QStringLiteral("\r\n");
}

void KeepFieldText(QWidget* field) {
    field->setProperty(kKeptFieldText, FieldText(field));
}

bool IsFieldUnedited(const QWidget* field) {
    const QVariant kept = field->property(kKeptFieldText);
    return kept.isValid() && kept.toString() == FieldText(field);
}

// How many characters of the stored text the first (or, fromEnd, the last) count characters shown in a
// widget stand for: a stored CR LF shows as one LF.
qsizetype StoredCharacters(const QString& stored, qsizetype count, bool fromEnd) {
    qsizetype taken = 0;
    for (; count > 0 && taken < stored.size(); --count) {
        const qsizetype at = fromEnd ? stored.size() - 1 - taken : taken;
        const qsizetype pairAt = fromEnd ? at - 1 : at;
        const bool crLf = pairAt >= 0 && pairAt + 1 < stored.size() && stored[pairAt] == u'\r' &&
                          stored[pairAt + 1] == u'\n';
        taken += crLf ? 2 : 1;
    }
    return taken;
}

// The widget's text stored as an edit of the stored text: what lies before and after the edited range keeps
// its characters and line ends as stored, and line ends inside the edited range become lineEnd.
CText WithLineEnds(const QString& widgetText, const CText& stored, const QString& lineEnd) {
    const QString before = TextToString(stored);
    const QString shownBefore = CrLfToWidget(before);
    const QString shown = CrLfToWidget(widgetText);
    const qsizetype common = std::min(shownBefore.size(), shown.size());
    qsizetype prefix = 0;
    while (prefix < common && shownBefore[prefix] == shown[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix &&
           shownBefore[shownBefore.size() - 1 - suffix] == shown[shown.size() - 1 - suffix])
        ++suffix;
    if (prefix == shown.size() && shown.size() == shownBefore.size()) return stored;
    const QString edited = before.left(StoredCharacters(before, prefix, false)) +
                           WidgetToLineEnd(shown.mid(prefix, shown.size() - prefix - suffix), lineEnd) +
                           before.right(StoredCharacters(before, suffix, true));
    CText text = stored;
    StoreStringInText(edited, text);
    return text;
}

// The field's text as saving stores it: unedited, the stored bytes; edited, its lines with the line end of
// the text it shows, in the stored text's encoding (UTF-8 when that cannot hold a typed character, so that
// no edit is lost).
CText TextToStore(const QWidget* field, const CText& stored, bool storedWithCr) {
    if (IsFieldUnedited(field)) return stored;
    const QVariant shownLineEnd = field->property(kStoredLineEnd);
    if (!shownLineEnd.isValid()) return EditedText(FieldText(field), stored, storedWithCr);
    return WithLineEnds(FieldText(field), stored, shownLineEnd.toString());
}

// The text find searches for the field: find saves the field before it searches.
CText SearchedText(const QWidget* field, const CText& stored) {
    return TextToStore(field, stored, false);
}

// The places of the text a field shows: a field shown with ShowStoredText shows a CR LF as one LF, a field
// filled with its text as it is (the external actions' fields) every line end as stored.
TextPlaces PlacesShownIn(const QWidget* field, const CText& shown) {
    TextPlaces places = FieldPlacesOf(shown);
    if (!field->property(kStoredLineEnd).isValid()) places.lineEnds = TextPlaces::LineEnds::kAsStored;
    return places;
}

int WidgetSelectionStart(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(field)) return edit->textCursor().selectionStart();
    return 0;
}

}  // namespace

void ShowStoredText(QWidget* field, const CText& text, bool storedWithCr) {
    field->setProperty(kStoredLineEnd, StoredLineEnd(text, DefaultLineEnd(storedWithCr)));
    const QString widgetText = CrLfToWidget(TextToString(text));
    const QSignalBlocker quiet(field);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        ShowWholeText(line, widgetText);
        line->setModified(false);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
        edit->setPlainText(widgetText);
        edit->document()->setModified(false);
    }
    KeepFieldText(field);
}

void StoreShownText(QWidget* field, CText& text, bool storedWithCr) {
    text = TextToStore(field, text, storedWithCr);
    KeepFieldText(field);
}

QString FieldText(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(field)) return edit->toPlainText();
    return QString();
}

CText StoredPropertyText(TQuerySpecification* specification, int32_t property, int32_t row) {
    CText text;
    if (specification != nullptr) specification->GetProperty(text, property, row);
    return text;
}

int32_t FieldSelectionStart(const QWidget* field, const CText& stored) {
    const CText shown = SearchedText(field, stored);
    return SearchedOffsetOf(StoredBytes(shown), WidgetSelectionStart(field), PlacesShownIn(field, shown));
}

void SelectFoundRange(QWidget* field, const CActionMatch& match, const CText& stored) {
    const CText shown = SearchedText(field, stored);
    const TextPlaces places = PlacesShownIn(field, shown);
    const int start = WidgetPositionOfSearched(StoredBytes(shown), match.GetPosition(), places);
    const int end =
        WidgetPositionOfSearched(StoredBytes(shown), match.GetPosition() + match.GetLength(), places);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setSelection(start, end - start);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
        QTextCursor cursor = edit->textCursor();
        const int last = edit->document()->characterCount() - 1;
        cursor.setPosition(qBound(0, start, last));
        cursor.setPosition(qBound(0, end, last), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    }
}

bool RefuseReplacement(ResourceId why) {
    NoticeFor(MainWindow(), why, MB_ICONWARNING);
    return false;
}

bool ReplaceFieldSelection(QWidget* field, const QString& replacement) {
    return TellRefusal(ReplaceSelectionInEdit(field, replacement));
}

bool TellRefusal(EditReplacement result) {
    switch (result) {
        case EditReplacement::kTaken:
            return true;
        case EditReplacement::kNotShown:
            return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
        case EditReplacement::kReadOnly:
            return RefuseReplacement(ActionIds::IDS_REPLACE_READ_ONLY);
        case EditReplacement::kTooLong:
            return RefuseReplacement(ActionIds::IDS_REPLACE_TOO_LONG);
        case EditReplacement::kNotTaken:
            break;
    }
    return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_TAKEN);
}

bool GridCellTakesReplacement(const CGridListCtrl* grid, int row, int column) {
    if (grid == nullptr || row < 0 || row >= grid->RowCount() || column < 0 || column >= grid->ColumnCount())
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    if (!grid->isEnabled() || grid->IsCellReadOnly(row, column))
        return RefuseReplacement(ActionIds::IDS_REPLACE_READ_ONLY);
    return true;
}

bool ReplaceGridCell(CGridListCtrl* grid, int row, int column, const QString& text) {
    if (!GridCellTakesReplacement(grid, row, column)) return false;
    if (grid->SetCellText(row, column, text) && grid->GetCellText(row, column) == text) return true;
    return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_TAKEN);
}

void NotifyChangesOf(QWidget* field, CActionWindow* window) {
    auto notify = [window] { SendToParents(window, WM_DOC_MODIFIED, 0, 0); };
    if (auto* line = qobject_cast<QLineEdit*>(field))
        QObject::connect(line, &QLineEdit::textChanged, window, notify);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        QObject::connect(edit, &QPlainTextEdit::textChanged, window, notify);
}

CText KeptText(const QString& shown, const CText& stored) {
    if (TextToString(stored) == shown) return stored;
    CText text = stored;
    StoreStringInText(shown, text);
    return text;
}

CText EditedText(const QString& widgetText, const CText& stored, bool storedWithCr) {
    return WithLineEnds(widgetText, stored, StoredLineEnd(stored, DefaultLineEnd(storedWithCr)));
}

QString NormalizedStartRow(const QString& stored) {
    const QString start = stored.trimmed();
    for (QChar c : start)
        if (c != QLatin1Char('0')) return start;
    return QStringLiteral("1");
}

bool RowFieldsFindContext(CActionMatch& match, bool fromStart, TQuerySpecification* specification,
                          QWidget* limitField, int32_t limitProperty, QWidget* startField,
                          int32_t startProperty) {
    const bool start = startField != nullptr && QApplication::focusWidget() == startField;
    QWidget* field = start ? startField : limitField;
    const int32_t property = start ? startProperty : limitProperty;
    match.SetProperty(property, -1);
    match.SetMatch(fromStart || field == nullptr
                       ? 0
                       : FieldSelectionStart(field, StoredPropertyText(specification, property)),
                   0);
    return true;
}
