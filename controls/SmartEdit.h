#pragma once

#include "platform/CommandTarget.h"
#include "shell/services/WordWrapNotify.h"

#include <QChar>
#include <QComboBox>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

// The selection marker of inserted texts (what snippets carry where the selected text is to go): byte 0xA5 of
// the stored texts.
inline constexpr QChar kSelectionMarker(0x00A5);

class CSmartEdit;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;

// Takes text dragged from other programs and windows onto a smart edit.
class CSmartEditDropTarget : public QObject {
  public:
    explicit CSmartEditDropTarget(CSmartEdit* edit);
    // Without text nothing is accepted; with text the field takes the focus.
    bool OnDragOver(const QMimeData* data);
    // Inserts the text at the character under the point, or over the selection when dropped inside it.
    bool OnDrop(const QMimeData* data, const QPoint& point);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CSmartEdit* edit_;
};

// What every text field of the editor adds to a plain single- or multi-line edit: a context menu with
// Insert Meta Tag, text drops from other programs, the selection marker (U+00A5) in pasted and dropped
// text replaced by the current selection, the main window's Word Wrap in multi-line fields, indenting
// new lines with tabs, and whole identifiers selected by a double click. It attaches to the field and
// lives as long as it.
class CSmartEdit : public QObject, public IWordWrapNotify, public CommandTarget {
  public:
    explicit CSmartEdit(QLineEdit* field);
    explicit CSmartEdit(QPlainTextEdit* field);
    ~CSmartEdit() override;

    // The smart edit attached to the field; null when none.
    static CSmartEdit* Of(const QWidget* field);
    QWidget* Field() const;
    bool IsMultiLine() const { return textEdit_ != nullptr; }

    // Takes the main window's Word Wrap for a multi-line field and follows it; false when done before.
    bool RegisterWithFrame();
    void ApplyDefaultFont();
    // Only a size from 6 to 16 makes a font; an empty face asks for the default one.
    void SetEditFont(const QString& face, int size);
    // Wraps the lines of a multi-line field at its width, or scrolls them sideways.
    bool ApplyWordWrap(bool wrap);
    void OnWordWrapChanged(bool on) override { ApplyWordWrap(on); }

    // Replaces the markers and the selection with the text, as one undoable change.
    virtual void InsertText(QString& text);
    virtual void Paste();
    // Every marker becomes the selected text; true when there was one.
    bool ReplaceSelectionMarkers(QString& text) const;
    // The identifier at the position, or the one character there; nothing on a line break.
    void SelectWord(int position);
    void InsertNewLineWithIndent();
    void OnInsertMetaTag();
    void OnInsertExpression();

    void BuildContextMenu(QMenu& menu);
    void OnMenuCommand(uint32_t commandId);

    // The text and selection of the field.
    QString Text() const;
    QString SelectedText() const;
    int SelectionStart() const;
    int SelectionEnd() const;
    void SetSelection(int start, int end);
    bool IsReadOnly() const;
    // The character position under a point of the field.
    int CharFromPoint(const QPoint& point) const;
    void SetCaret(int position);

    int32_t noMetaTag = 0;
    int32_t expression = 0;
    QString expressionText;
    int32_t tabStops = 0;
    int32_t plainEnter = 0;
    int32_t autoIndent = 0;
    int32_t tabKey = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Attach();
    // Replaces the selection with the text; undoable.
    void ReplaceSelection(const QString& text);
    void ShowContextMenu(const QPoint& globalPoint);

    QLineEdit* lineEdit_ = nullptr;
    QPlainTextEdit* textEdit_ = nullptr;
    std::unique_ptr<CSmartEditDropTarget> dropTarget_;
    bool registered_ = false;
    QString fontFace_;
    int fontSize_ = 0;
    int tabStopSetting_ = 0;
};

// A combo box whose edit field is a smart edit.
class CSmartComboBox : public QComboBox {
  public:
    explicit CSmartComboBox(QWidget* parent = nullptr);
    // Makes the edit field a smart edit; false when done before. A drop-down list has no field.
    bool SubclassEditField();
    CSmartEdit* EditField() const { return editField_; }
    bool IsSubclassed() const { return editField_ != nullptr; }

  protected:
    // The field appears when the box becomes editable.
    void childEvent(QChildEvent* event) override;

  private:
    CSmartEdit* editField_ = nullptr;
};
