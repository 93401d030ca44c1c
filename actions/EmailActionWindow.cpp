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

int Margin() {
    return IsLargeFontMode() ? 11 : 9;
}

}  // namespace

CTEmailActionWindow::CTEmailActionWindow(QWidget* parent) : CActionWindow(kMailForm, parent) {
    const int margin = Margin();
    int labelWidth = 0;
    for (int index = 0; index < kFieldCount; ++index) {
        const MailField& text = kMailFields[index];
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
        labelWidth = std::max(labelWidth, label->width());
        NotifyChangesOf(edit, this);
        fields_[index] = {label, edit, text.property, text.text};
    }
    // The single-line fields stand right of their labels; the message fills the form below its label.
    int top = margin;
    for (Field& field : fields_) {
        const int rowHeight = std::max(field.label->height(), QLineEdit().sizeHint().height());
        field.label->move(margin, top + (rowHeight - field.label->height()) / 2);
        if (field.property == mail_property::kBody) {
            field.edit->setGeometry(margin, top + rowHeight, 200, 120);
        } else {
            field.edit->setGeometry(margin + labelWidth + 5, top, 200, rowHeight);
            top += rowHeight + 5;
        }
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
        ShowStoredText(field.edit, text, field.property == mail_property::kBody);
    }
    fields_.front().edit->setFocus();
}

int32_t CTEmailActionWindow::SaveAction() {
    if (!specification_) return 0;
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
    return ReplaceFieldSelection(field != nullptr ? field->edit : nullptr, replacement);
}

void CTEmailActionWindow::EnableControls() {
    for (const Field& field : fields_) {
        field.label->setEnabled(IsEditable());
        field.edit->setEnabled(IsEditable());
    }
}

void CTEmailActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    const int margin = Margin();
    const QRect client = rect();
    for (const Field& field : fields_) {
        const QRect at = field.edit->geometry();
        const bool message = field.property == mail_property::kBody;
        MoveDlgItem(this, ControlId(field.edit), at.x(), at.y(), client.width() - margin - at.x(),
                    message ? std::optional<int>(client.height() - margin - at.y()) : std::nullopt);
    }
}
