#pragma once

#include "platform/ModelText.h"

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <cstdint>

// An in-place text editor laid over a cell or a label. It can restrict its text to an identifier, grows
// with its text up to the right edge of its parent, and reports every accepted change with
// WM_DOC_MODIFIED up its parents. Its window comes and goes with each edit; the accepted text survives it.
class CHitsEditor : public QLineEdit {
  public:
    explicit CHitsEditor(QWidget* parent = nullptr);

    // Lays the editor over the cell of the parent (not yet visible), with the text limit and the accepted
    // text; it takes the focus with all its text selected.
    void CreateInCell(QWidget* parent, const QRect& cell);
    // Takes the editor off its parent; it is created again by the next CreateInCell.
    void DestroyWindow();
    bool IsCreated() const { return created_; }

    const QString& AcceptedText() const { return acceptedText_; }
    // The text the next edit starts from; shown at once while the editor is created.
    void SetAcceptedText(const QString& text);
    // Bytes the text takes once stored in the encoding the editor stores it in; 0 for no limit of its own.
    void SetTextLimit(int32_t limit);
    // The encoding of the text being edited (UTF-8 unless set); a character it cannot hold is refused.
    void SetStoredEncoding(TextEncoding encoding) { storedEncoding_ = encoding; }

    // Letters, digits and "_" only: a typed blank becomes "_", anything else is refused with a beep. Texts
    // the program sets (the one the editor opens with included) are taken as they are.
    int32_t identifier = 0;
    // With the identifier flag: no digit as the first character.
    int32_t leadingDigit = 0;
    // With the identifier flag: letters of every script pass, not only ASCII ones.
    int32_t anyLetter = 0;
    // A typed blank becomes "_" also without the identifier flag.
    int32_t space = 0;

    // The first index at which the texts differ; the accepted length when the accepted text is a prefix
    // of the new one, -1 when the new text is a prefix of the accepted one.
    static int32_t FirstDifference(const QString& accepted, const QString& text);

  protected:
    // Tells the parents (the grid) that the editor lost the focus.
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void OnTextUpdate(const QString& text);
    // The text with each blank from the position on turned into "_"; false at the first other character
    // that an identifier cannot hold.
    bool FilterIdentifier(QString& text, int32_t from) const;
    void GrowToText();
    // The characters typing may reach: the limit, or what an edit control takes without one.
    int TypingLimit() const;
    // Whether the text can be stored in the editor's encoding within its limit; a character the encoding
    // cannot hold is named in a message.
    bool FitsStoredField(const QString& text);

    QString acceptedText_;
    int32_t textLimit_ = 0;
    TextEncoding storedEncoding_ = TextEncoding::Utf8;
    bool created_ = false;
};
