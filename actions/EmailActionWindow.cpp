/*
 * Edits the texts of a mail specification in single-line fields and one multi-line message. A
 * table drives the form: the constructor turns each entry into a label, an edit, a property id and
 * a member pointer in fields_, and loading, saving, find and layout work through that array. Until
 * LoadAction has found a specification, saving does nothing. The message has to stay the last
 * entry, because the layout takes fields_.back() for it.
 */
#include "actions/EmailActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "controls/SmartEdit.h"
#include "model/SearchEngine.h"
#include "model/specs/MailSpecification.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr ResourceId kMailForm = 398;

struct MailField {
    const char* label;
    int32_t property;
    // A pointer to member lets the table name a text before there is a specification;
    // specification_->*text reaches it later.
    CText TEmailSpecification::*text;
};
// In the order of the form, from top to bottom.
const MailField kMailFields[] = {
    {"&From:", mail_property::kFrom, &TEmailSpecification::from},
    {"&To:", mail_property::kTo, &TEmailSpecification::to},
    {"&Cc:", mail_property::kCc, &TEmailSpecification::cc},
    {"&Bcc:", mail_property::kBcc, &TEmailSpecification::bcc},
    {"&Subject:", mail_property::kSubject, &TEmailSpecification::subject},
    {"&Message:", mail_property::kBody, &TEmailSpecification::body},
};


}  // namespace

CTEmailActionWindow::CTEmailActionWindow(QWidget* parent) : CActionWindow(kMailForm, parent) {
    for (int index = 0; index < kFieldCount; ++index) {
        const MailField& text = kMailFields[index];
        // Ids run on from kFromEdit in table order, so reordering kMailFields also changes which
        // id belongs to which field.
        const int editId = kFromEdit + index;
        auto* label = new QLabel(QString::fromLatin1(text.label), this);
        SetControlId(label, editId + kLabelOffset);
        QWidget* edit = nullptr;
        if (text.property == mail_property::kBody) {
            auto* message = new QPlainTextEdit(this);
            (new CSmartEdit(message))->tabKey = 1;
            edit = message;
        } else {
            edit = new QLineEdit(this);
            new CSmartEdit(static_cast<QLineEdit*>(edit));
        }
        SetControlId(edit, editId);
        label->setBuddy(edit);
        label->resize(label->sizeHint());
        NotifyChangesOf(edit, this);
        fields_[index] = {label, edit, text.property, text.text};
    }
}

void CTEmailActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({160, 244}, {kUnset, kUnset}, {318, 282});
    CActionWindow::OnInitialUpdate();
    for (const Field& field : fields_) CSmartEdit::Of(field.edit)->RegisterWithFrame();
    SendToParents(this, WM_QUERY_EDITABLE, 0, 0);
}

void CTEmailActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    specification_ =
        GetActionItem() ? dynamic_cast<TEmailSpecification*>(GetActionItem()->GetSpecification()) : nullptr;
    if (!specification_) return;
    for (const Field& field : fields_) {
        const CText& text = specification_->*field.text;
        // ShowStoredText blocks the field's signals, so loading does not report a modification
        // through NotifyChangesOf. The last argument is true for the message alone: if it had no
        // line ends and gains some, they are stored as a bare CR instead of CR LF.
        ShowStoredText(field.edit, text, field.property == mail_property::kBody);
    }
    fields_.front().edit->setFocus();
}

int32_t CTEmailActionWindow::SaveAction() {
    if (!specification_) return 0;
    // Checks all the edits before the first text is stored, so a missing one leaves the
    // specification untouched rather than half saved.
    for (const Field& field : fields_)
        if (!field.edit) return 0;
    for (const Field& field : fields_)
        StoreShownText(field.edit, specification_->*field.text, field.property == mail_property::kBody);
    return 0;
}

const CTEmailActionWindow::Field* CTEmailActionWindow::FieldOf(int32_t property) const {
    for (const Field& field : fields_)
        if (field.property == property) return &field;
    return nullptr;
}

const CTEmailActionWindow::Field* CTEmailActionWindow::FocusedField() const {
    const QWidget* focused = QApplication::focusWidget();
    for (const Field& field : fields_)
        if (focused && (focused == field.edit || field.edit->isAncestorOf(focused))) return &field;
    return nullptr;
}

bool CTEmailActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    // A find from the start, or with no field focused, begins at offset 0 of the From text.
    // Otherwise it begins at the focused field's selection or cursor, converted to an offset in
    // the stored text.
    const Field* focused = fromStart ? nullptr : FocusedField();
    match.SetProperty(focused ? focused->property : mail_property::kFrom, -1);
    match.SetMatch(
        fromStart || !focused ? 0 : FieldSelectionStart(focused->edit, specification_->*focused->text), 0);
    return true;
}

void CTEmailActionWindow::ShowFoundText(const CActionMatch& match) {
    if (const Field* field = FieldOf(match.GetPropertyId()))
        SelectFoundRange(field->edit, match, specification_->*field->text);
}

bool CTEmailActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& /*wholeText*/,
                                           const QString& replacement) {
    const Field* field = FieldOf(match.GetPropertyId());
    // A property without a field passes null, which ReplaceFieldSelection refuses, telling the
    // user why.
    return ReplaceFieldSelection(field != nullptr ? field->edit : nullptr, replacement);
}

void CTEmailActionWindow::EnableControls() {
    for (const Field& field : fields_) {
        field.label->setEnabled(IsEditable());
        field.edit->setEnabled(IsEditable());
    }
}

// The single-line fields stand right of their labels, each row as high as its label or field; the message
// fills the form below its label. The bottom of the rows above the message.
int CTEmailActionWindow::PlaceRows(int width) {
    const int margin = WindowMargin();
    int labelWidth = 0;
    for (const Field& field : fields_) labelWidth = std::max(labelWidth, field.label->width());
    int top = margin;
    for (const Field& field : fields_) {
        const int rowHeight = RowHeight(field);
        field.label->move(margin, top + (rowHeight - field.label->height()) / 2);
        if (field.property == mail_property::kBody) {
            // Just the position is set here; resizeEvent sizes the message, using the returned
            // value as its top.
            field.edit->move(margin, top + rowHeight);
            return top + rowHeight;
        }
        const int left = margin + labelWidth + 5;
        // The width stops at 0 in a narrow window: with margin 7 and labels 50 wide, left is 62,
        // and a form 60 wide would give -9.
        field.edit->setGeometry(left, top, std::max(width - margin - left, 0), rowHeight);
        top += rowHeight + 5;
    }
    return top;
}

// The message's label row is as high as a one-line field's.
int CTEmailActionWindow::RowHeight(const Field& field) const {
    const QWidget* edit = field.property == mail_property::kBody ? fields_.front().edit : field.edit;
    return std::max(field.label->height(), edit->sizeHint().height());
}

QSize CTEmailActionWindow::minimumSizeHint() const {
    int bottom = WindowMargin();
    for (const Field& field : fields_) bottom += RowHeight(field) + 5;
    // The loop adds a gap of 5 after each row, but PlaceRows leaves none between the message's
    // label and the message, so one gap is taken back. With margin 7, six rows of 20 and a message
    // minimum of 60, the loop reaches 157 and the result is 219; the message then starts at 152
    // and gets exactly 60.
    bottom += fields_.back().edit->minimumSizeHint().height() + WindowMargin() - 5;
    return QSize(0, bottom).expandedTo(CActionWindow::minimumSizeHint());
}

void CTEmailActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    const int margin = WindowMargin();
    const QRect client = rect();
    const int messageTop = PlaceRows(client.width());
    fields_.back().edit->setGeometry(margin, messageTop, std::max(client.width() - 2 * margin, 0),
                                     std::max(client.height() - margin - messageTop, 0));
}
