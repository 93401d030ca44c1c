/*
 * Keeps a condition in two forms, rows in a grid and free text in an edit, and moves both between
 * the specification and the form. Loading composes a text from the stored rows and compares it
 * with the stored text to choose the view. Storing gathers text and rows into one flat list and
 * writes it when it differs from the list last kept or the specification is new. While the edit is
 * empty, the text composed by the grid is the condition. The window owns the row objects and the
 * grid works on the same list, so rows are cleared and reloaded in step.
 */
#include "actions/ConditionActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "controls/ExpressionGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/SmartEdit.h"
#include "foundation/CharacterBoundary.h"
#include "model/ApplicationFileFormat.h"
#include "model/SearchEngine.h"
#include "model/specs/ConditionRows.h"
#include "platform/DialogControls.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "shell/ChildFrames.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

const char kAdvancedButton[] = "&Advanced >>";
const char kBasicButton[] = "&Basic <<";
const char kBasicViewQuestion[] =
    "The changes you made to the expression will be lost if you switch back to the Basic view. Are you sure "
    "you want to continue?";

// The column edges of the grid, from the left margin to the right edge less the margin and 5.
constexpr int kConjunctionEdge = 70;
constexpr int kLeftOperandEdge = 226;
constexpr int kOperatorEdge = 286;
constexpr int kWidenLimit = 3;
constexpr int kOperandPadding = 8;

int Spacing() {
    return IsLargeFontMode() ? 6 : 5;
}
int ButtonGap() {
    return IsLargeFontMode() ? 9 : 7;
}

// For these two operators ConditionTexts stores an empty right operand, whatever the row still
// holds.
bool TestsEmptiness(const QString& code) {
    return code == QLatin1String("iemp") || code == QLatin1String("nemp");
}

QString FieldString(const char (&field)[kConditionFieldSize]) {
    CText text;
    ReadTextField(field, kConditionFieldSize, text);
    return TextToString(text);
}

bool IsStoredInUtf8(const CText& text) {
    return IsValidUtf8(text.GetText(), text.GetCharacterCount());
}

// A field filled to its last byte may have no terminator, so strnlen bounds the length by the
// field's size.
bool IsStoredInUtf8(const char (&field)[kConditionFieldSize]) {
    return IsValidUtf8(field, strnlen(field, kConditionFieldSize));
}

// The encoding every text of the condition was stored in: windows-1252 as soon as one text is not UTF-8.
TextEncoding StoredEncoding(const CText& text, const TExpressionInfoArray& rows) {
    // Plain ASCII is valid UTF-8, so a condition without other characters counts as UTF-8. A
    // single text that is not, such as an operand ending in a lone byte 0xE9, settles the encoding
    // for the whole condition and ends the loop.
    bool utf8 = IsStoredInUtf8(text);
    for (uint32_t i = 0; utf8 && i < rows.GetCount(); ++i) {
        const ExpressionInfoRecord& row = *rows.ElementAt(i);
        utf8 = IsStoredInUtf8(row.conjunction) && IsStoredInUtf8(row.left) &&
               IsStoredInUtf8(row.operatorCode) && IsStoredInUtf8(row.right);
    }
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

// The texts in the encoding; all of them in UTF-8 when one holds a character the encoding has no byte for,
// so that the condition keeps one encoding and nothing typed is lost.
std::vector<CText> EncodeAll(const QStringList& texts, TextEncoding encoding) {
    std::vector<CText> encoded(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The retry goes one level deep at most: the second call is made with UTF-8, which returns
        // what it has instead of calling again. It encodes the texts anew from the first, so none
        // already done in the other encoding is mixed in.
        if (!CStringToText(texts[i], encoded[i], encoding))
            return encoding == TextEncoding::Utf8 ? encoded : EncodeAll(texts, TextEncoding::Utf8);
    }
    return encoded;
}

}  // namespace

CConditionActionWindow::CConditionActionWindow(ResourceId formId, const ConditionControls& ids,
                                               const QString& conditionLabel, const QString& expressionLabel,
                                               QWidget* parent)
    : CActionWindow(formId, parent),
      conditionLabel_(new QLabel(conditionLabel, this)),
      expressionLabel_(new QLabel(expressionLabel, this)),
      ids_(ids),
      grid_(new CExpressionGridListCtrl(this)),
      expressionEdit_(new QPlainTextEdit(this)),
      smartEdit_(new CSmartEdit(expressionEdit_.data())),
      viewButton_(new QPushButton(QString::fromLatin1(kAdvancedButton), this)) {
    SetControlId(conditionLabel_, ids.conditionLabel);
    SetControlId(grid_, ids.grid);
    SetControlId(viewButton_, ids.viewButton);
    SetControlId(expressionLabel_, ids.expressionLabel);
    SetControlId(expressionEdit_, ids.expressionEdit);
    conditionLabel_->setBuddy(grid_);
    expressionLabel_->setBuddy(expressionEdit_);
    for (QWidget* control : std::initializer_list<QWidget*>{conditionLabel_, expressionLabel_, viewButton_})
        control->resize(control->sizeHint());
    // The grid gets a pointer to the window's list, not rows of its own; the destructor takes it
    // back.
    grid_->rowList = &rows_;
    // The form starts in the basic view, as advanced_ does, so ShowView sees a change only when
    // the advanced view is due.
    expressionLabel_->hide();
    expressionEdit_->hide();
    connect(viewButton_, &QPushButton::clicked, this, [this] { OnViewButton(); });
    NotifyChangesOf(expressionEdit_, this);
}

// The grid is a child widget, deleted by the base class after rows_ is gone, so it must lose its
// pointer to the list before the rows are deleted.
CConditionActionWindow::~CConditionActionWindow() {
    if (grid_) grid_->rowList = nullptr;
    ClearRows();
}

void CConditionActionWindow::OnInitialUpdate() {
    const QSize initial = InitialFrameSize();
    SetFrameTrackSizes({360, initial.height()}, {kUnset, kUnset}, initial);
    CActionWindow::OnInitialUpdate();
    // The smallest frame depends on the view, so it is set from advanced_ here and again in
    // ResizeFrameForView when the view changes.
    if (MdiChildFrame* frame = ParentFrame()) frame->SetMinTrackSize(MinimumFrameSize(advanced_));
    smartEdit_->RegisterWithFrame();
}

// The list holds plain pointers that the window owns: clear() alone would drop the row objects
// without deleting them.
void CConditionActionWindow::ClearRows() {
    qDeleteAll(rows_);
    rows_.clear();
}

// Rebuilds rows_ from the stored records, then picks the view. Without a condition text it empties
// the rows, sets up the columns and returns false, leaving the view and encoding_ as they were.
bool CConditionActionWindow::LoadCondition() {
    if (!grid_) return false;
    grid_->actionItem = GetActionItem();
    ClearRows();
    const CText* text = StoredConditionText();
    TExpressionInfoArray stored;
    if (text) ReadStoredRows(stored);
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        const ExpressionInfoRecord& record = *stored.ElementAt(i);
        auto* row = new CExpressionInfo;
        row->SetConjunction(FieldString(record.conjunction));
        row->SetLeftOperand(FieldString(record.left));
        row->SetOperator(FieldString(record.operatorCode));
        row->SetRightOperand(FieldString(record.right));
        rows_.append(row);
    }
    // Set up after the rows were read, so that the Value columns widen to the operands just loaded.
    SetUpColumns();
    if (!text) return false;
    encoding_ = StoredEncoding(*text, stored);
    grid_->ReloadRows();
    const QString rowsText = grid_->GetConditionText();
    CText composed;
    // The rows' text is encoded as the stored one was, so that like is compared with like: an
    // accented letter is one byte in windows-1252 and two in UTF-8, and that difference alone
    // would open the advanced view.
    CStringToText(rowsText, composed, encoding_);
    const bool advanced = !(composed == *text);
    smartEdit_->expression = 1;
    ShowView(advanced, true);
    // Comes after ShowView, which puts the rows' text into the edit; the stored text has to
    // replace it.
    if (advanced) ShowStoredText(expressionEdit_, *text, false);
    return rowsText.isEmpty() && text->IsEmpty();
}

// The first entry is the condition's text: the typed one if the edit holds any, else the one the
// grid composes. Four entries follow for each row, in the order StoreCondition reads them back, so
// two rows give 1 + 2 * 4 = 9 entries.
QStringList CConditionActionWindow::ConditionTexts() const {
    QString typed = WidgetToCrLf(ExpressionText());
    QStringList texts{typed.isEmpty() ? grid_->GetConditionText() : typed};
    for (const CRowObject* object : rows_) {
        const auto* row = dynamic_cast<const CExpressionInfo*>(object);
        if (!row) continue;
        // An emptiness test still adds an entry for its right operand, an empty one, so that the
        // row keeps its four places.
        texts << row->GetConjunction() << row->GetLeftOperand() << row->GetOperator()
              << (TestsEmptiness(row->GetOperator()) ? QString() : row->GetRightOperand());
    }
    return texts;
}

// ConditionTexts returns at least the text entry, so the empty list kept when a control is gone
// equals none of its results.
void CConditionActionWindow::KeepShownCondition() {
    shownTexts_ = grid_ && expressionEdit_ ? ConditionTexts() : QStringList();
}

void CConditionActionWindow::StoreCondition(bool newSpecification) {
    CText* text = StoredConditionText();
    if (!text || !grid_ || !expressionEdit_) return;
    // Must come before ConditionTexts, which sees a cell being edited as it was before the edit;
    // otherwise the last typing would be left out.
    EndCellEdit();
    const QStringList texts = ConditionTexts();
    // Unedited since shown or last stored: the stored condition stays as it stands.
    if (texts == shownTexts_ && !newSpecification) return;
    shownTexts_ = texts;
    // The list is encoded as a whole, so one character that windows-1252 lacks moves all its
    // entries to UTF-8.
    const std::vector<CText> encoded = EncodeAll(texts, encoding_);
    // A typed condition is stored as an edit of the stored one: the line ends it did not touch stay.
    const QString typed = ExpressionText();
    *text = typed.isEmpty() ? encoded.front() : EditedText(typed, *text, false);
    TExpressionInfoArray stored;
    // Walks the entries after the text in steps of four. With 9 entries, first takes 1 and 5 and
    // the loop ends at 9, as 9 + 3 is not below 9. With the text alone no record is added and an
    // empty array is written.
    for (size_t first = 1; first + 3 < encoded.size(); first += 4) {
        ExpressionInfoRecord record;
        WriteTextField(record.conjunction, kConditionFieldSize, encoded[first]);
        WriteTextField(record.left, kConditionFieldSize, encoded[first + 1]);
        WriteTextField(record.operatorCode, kConditionFieldSize, encoded[first + 2]);
        WriteTextField(record.right, kConditionFieldSize, encoded[first + 3]);
        stored.Add(record);
    }
    WriteStoredRows(stored);
}

void CConditionActionWindow::SetUpColumns() {
    const int left = rect().left() + WindowMargin();
    // QRect::right() is one less than left plus width, hence the + 1.
    const int right = rect().right() + 1 - WindowMargin() - 5;
    // The last column takes what the window's width leaves. With a margin of 10 and a window 600
    // wide, the columns are 60, 156, 60 and 600 - 10 - 5 - 286 = 299.
    QList<int> widths{kConjunctionEdge - left, kLeftOperandEdge - kConjunctionEdge,
                      kOperatorEdge - kLeftOperandEdge, right - kOperatorEdge};
    // A Value column narrower than its widest operand widens to it, but to three times its width at most.
    const QFontMetrics metrics = grid_->fontMetrics();
    int widestLeft = 0;
    int widestRight = 0;
    for (const CRowObject* object : rows_) {
        if (const auto* row = dynamic_cast<const CExpressionInfo*>(object)) {
            widestLeft =
                std::max(widestLeft, metrics.horizontalAdvance(row->GetLeftOperand()) + kOperandPadding);
            widestRight =
                std::max(widestRight, metrics.horizontalAdvance(row->GetRightOperand()) + kOperandPadding);
        }
    }
    // The left Value column starts at 226 - 70 = 156: an operand that needs 300 widens it to 300,
    // one that needs 600 only to 3 * 156 = 468.
    for (auto [column, widest] : {std::pair{1, widestLeft}, std::pair{3, widestRight}})
        if (widths[column] < widest) widths[column] = std::min(widest, kWidenLimit * widths[column]);
    // The columns are inserted on the first load; later loads find them and only set their widths,
    // since inserting again would add a second set.
    if (grid_->ColumnCount() == 0) {
        grid_->InsertConditionColumns(widths);
        return;
    }
    for (int column = 0; column < widths.size(); ++column) grid_->SetColumnWidth(column, widths[column]);
}

void CConditionActionWindow::ReloadGrid() {
    if (grid_) grid_->ReloadRows();
}

void CConditionActionWindow::AppendBlankRow() {
    if (grid_) grid_->AppendCondition();
}

void CConditionActionWindow::HideRows() {
    if (grid_) grid_->clear();
}

void CConditionActionWindow::EndCellEdit() {
    if (grid_) grid_->EndCellEdit(true);
}

QString CConditionActionWindow::ExpressionText() const {
    return expressionEdit_ ? FieldText(expressionEdit_) : QString();
}

void CConditionActionWindow::SetExpressionText(const QString& text) {
    if (!expressionEdit_) return;
    // Signals are blocked while the code sets the text, so that it is not taken for typing by
    // whatever listens to the edit.
    const QSignalBlocker quiet(expressionEdit_.data());
    expressionEdit_->setPlainText(text);
}

void CConditionActionWindow::SetAdvancedView(bool advanced) {
    ShowView(advanced, false);
}

// Called with the view already shown, it skips the resizing but still refreshes the edit, the
// layout and the enabled state, which LoadCondition relies on when one action follows another.
void CConditionActionWindow::ShowView(bool advanced, bool atLoad) {
    if (advanced != advanced_) {
        advanced_ = advanced;
        ResizeFrameForView(advanced, atLoad);
    }
    viewButton_->setText(QString::fromLatin1(advanced ? kBasicButton : kAdvancedButton));
    viewButton_->resize(viewButton_->sizeHint());
    // A cell edit still open is ended here so that the text composed below includes it.
    EndCellEdit();
    if (advanced) {
        const QString rowsText = grid_ ? grid_->GetConditionText() : QString();
        smartEdit_->expressionText = rowsText;
        // When the rows compose no text, the edit keeps what it holds.
        if (!rowsText.isEmpty()) SetExpressionText(CrLfToWidget(rowsText));
    } else {
        // With the edit emptied, ConditionTexts falls back to the grid, so the rows are the
        // condition from here on.
        SetExpressionText(QString());
    }
    expressionLabel_->setVisible(advanced);
    if (expressionEdit_) expressionEdit_->setVisible(advanced);
    LayOut();
    EnableControls();
}

void CConditionActionWindow::ResizeFrameForView(bool advanced, bool atLoad) {
    MdiChildFrame* frame = ParentFrame();
    if (!frame) return;
    // Measured before the new minimum can stretch the frame.
    const int client = frame->contentsRect().height();
    const int height = frame->height();
    const QSize minimum = MinimumFrameSize(advanced);
    frame->SetMinTrackSize(minimum);
    // A frame placed where the action's editor was last already has the size of its view; growing it at
    // every load would make it taller each time the action is opened.
    auto* actionFrame = dynamic_cast<CMDIChildActionWnd*>(frame);
    if (atLoad && actionFrame && !actionFrame->UsesDefaultSize()) return;
    const int rows = client - 2 * WindowMargin() - HeadRowHeight() - (viewButton_->height() + ButtonGap());
    // The two changes undo each other. With rows at 100 and a spacing of 5, opening the advanced
    // view adds 105; rows is then 205, and going back takes away (205 - 5) / 2 + 5 = 105.
    const int change = advanced ? rows + Spacing() : -((rows - Spacing()) / 2 + Spacing());
    frame->resize(frame->width(), std::max(height + change, minimum.height()));
}

// The labels above the grid and the expression are shown whole.
QSize CConditionActionWindow::minimumSizeHint() const {
    const int labels = std::max(conditionLabel_->width(), advanced_ ? expressionLabel_->width() : 0);
    // Only the width is raised; the height of 0 leaves the base class's in force.
    return QSize(labels + 2 * WindowMargin(), 0).expandedTo(CActionWindow::minimumSizeHint());
}

bool CConditionActionWindow::LayoutCondition(int labelTop) {
    if (!grid_ || !expressionEdit_) return false;
    const QRect client = rect();
    const int margin = WindowMargin();
    const int spacing = Spacing();
    conditionLabel_->move(client.left() + margin, labelTop);
    const int labelRow = conditionLabel_->height() + spacing;
    const int buttonRow = viewButton_->height() + ButtonGap();
    // labelTop is not part of the sum: the height counts on HeadRowHeight() covering all that lies
    // between the top margin and the label. If the two disagree, the last control ends off the
    // bottom margin.
    int rowsHeight = client.height() - 2 * margin - labelRow - HeadRowHeight() - buttonRow;
    // The grid and the expression share the height equally, after the second label row and the
    // spacing above it. With 200 left, a spacing of 5 and a label row of 20, each gets (200 - 5 -
    // 20) / 2 = 87.
    if (advanced_) rowsHeight = (rowsHeight - spacing - labelRow) / 2;
    const int width = client.width() - 2 * margin;
    if (!MoveDlgItem(this, ids_.grid, client.left() + margin, labelTop + labelRow, width, rowsHeight))
        return false;
    viewButton_->move(client.left() + margin, grid_->geometry().bottom() + 1 + ButtonGap());
    if (!advanced_) return true;
    expressionLabel_->move(client.left() + margin, viewButton_->geometry().bottom() + 1 + spacing);
    return MoveDlgItem(this, ids_.expressionEdit, client.left() + margin,
                       expressionLabel_->geometry().bottom() + 1 + spacing, width, rowsHeight);
}

void CConditionActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayOut();
}

void CConditionActionWindow::OnViewButton() {
    if (advanced_) {
        CText typed;
        CText composed;
        CStringToText(WidgetToCrLf(ExpressionText()), typed, TextEncoding::Utf8);
        CStringToText(grid_ ? grid_->GetConditionText() : QString(), composed, TextEncoding::Utf8);
        // Asks only when something would be lost: an empty edit, or a text equal to what the rows
        // compose, switches at once. Any answer but Yes keeps the advanced view and the typed
        // text.
        if (!typed.IsEmpty() && !(typed == composed) &&
            AskFor(this, QString::fromLatin1(kBasicViewQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    SetAdvancedView(!advanced_);
    // ShowView sets the edit with its signals blocked, so the change of the condition has to be
    // announced here.
    NotifyActionChanged();
}

void CConditionActionWindow::EnableControls() {
    const bool editable = IsEditable();
    const bool condition = editable && HasCondition();
    conditionLabel_->setEnabled(editable);
    expressionLabel_->setEnabled(editable);
    // In the advanced view the rows stay visible but cannot be edited; only the form that belongs
    // to the view takes input.
    if (grid_) grid_->setEnabled(condition && !advanced_);
    if (expressionEdit_) expressionEdit_->setEnabled(condition && advanced_);
    viewButton_->setEnabled(condition);
}

void CConditionActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    // Leaving the window ends an open cell edit, so that its value is not left pending in the
    // grid.
    if (!activate) EndCellEdit();
}

bool CConditionActionWindow::HasExpressionFocus() const {
    return expressionEdit_ && QApplication::focusWidget() == expressionEdit_;
}

CText CConditionActionWindow::StoredExpression() {
    const CText* text = StoredConditionText();
    return text != nullptr ? *text : CText();
}

// The match's rows are the specification's, counted from 1; the grid counts from 0.
bool CConditionActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    // The typed text, shown above the rows, comes first.
    if (fromStart ? advanced_ : HasExpressionFocus()) {
        match.SetProperty(condition_property::kText, -1);
        // A search from the start begins at offset 0, one that goes on begins at the edit's
        // selection, counted in the stored text. The row of -1 above marks a match outside the
        // rows.
        match.SetMatch(fromStart ? 0 : FieldSelectionStart(expressionEdit_, StoredExpression()), 0);
        return true;
    }
    const int selected = grid_ ? grid_->GetSelectedRow() : -1;
    // Begins at the first column of the selected row: grid row 2 is row 3 of the match. Without a
    // selection it begins at row 1.
    match.SetProperty(condition_property::kConjunction, fromStart || selected < 0 ? 1 : selected + 1);
    match.SetMatch(0, 0);
    return true;
}

void CConditionActionWindow::ShowFoundText(const CActionMatch& match) {
    const int32_t property = match.GetPropertyId();
    if (property == condition_property::kText && expressionEdit_) {
        SelectFoundRange(expressionEdit_, match, StoredExpression());
    } else if (property >= condition_property::kConjunction && property <= condition_property::kRight &&
               grid_) {
        // The column is the distance from kConjunction, so the property ids from kConjunction to
        // kRight must stay consecutive and in the order of the grid's columns.
        grid_->SelectRow(match.GetRow() - 1, property - condition_property::kConjunction);
    }
}

bool CConditionActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                              const QString& replacement) {
    const int32_t property = match.GetPropertyId();
    // The expression takes only the replacement, put over its selection, while a grid cell below
    // is given its whole new text.
    if (property == condition_property::kText) return ReplaceFieldSelection(expressionEdit_, replacement);
    if (property < condition_property::kConjunction || property > condition_property::kRight)
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    if (!ReplaceGridCell(grid_, match.GetRow() - 1, property - condition_property::kConjunction, wholeText))
        return false;
    NotifyActionChanged();
    return true;
}
