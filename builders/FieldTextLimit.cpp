/*
 * Keeps a line edit's text small enough for a fixed-size record field by measuring encoded bytes,
 * not characters. LimitEditToStoredBytes cuts the text the edit already has and installs a
 * validator for later edits; both paths measure through StoredByteCount, so they agree on what
 * fits.
 */
#include "builders/FieldTextLimit.h"

#include "shell/WindowUtilities.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Cuts what was just typed or pasted (the characters before the cursor) until the record field keeps the
// text whole, and says so, as an edit with a length limit does.
class StoredBytesValidator : public QValidator {
  public:
    StoredBytesValidator(TextEncoding encoding, int maxBytes, QLineEdit* edit)
        : QValidator(edit), edit_(edit), encoding_(encoding), maxBytes_(maxBytes) {}

    State validate(QString& input, int& position) const override {
        const qsizetype length = input.size();
        while (StoredByteCount(input, encoding_) > maxBytes_) {
            // With nothing left before the cursor to cut, Invalid makes the edit refuse the
            // change.
            if (position <= 0) return Invalid;
            // A surrogate pair goes as one, since half a pair is no character.
            const int width = position >= 2 && input.at(position - 1).isLowSurrogate() ? 2 : 1;
            input.remove(position - width, width);
            position -= width;
        }
        if (input.size() < length) SayTypingWasCut(edit_, maxBytes_);
        return Acceptable;
    }

  private:
    QLineEdit* edit_;
    TextEncoding encoding_;
    int maxBytes_;
};

}  // namespace

int StoredByteCount(const QString& text, TextEncoding encoding) {
    QByteArray bytes;
    if (!EncodeModelText(text, encoding, &bytes)) bytes = text.toUtf8();
    return int(bytes.size());
}

QString CutToStoredBytes(const QString& text, int maxBytes, TextEncoding encoding) {
    QString cut = text;
    while (StoredByteCount(cut, encoding) > maxBytes) {
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    }
    return cut;
}

void LimitEditToStoredBytes(QLineEdit* edit, TextEncoding encoding, int maxBytes) {
    // setValidator does not delete the validator it replaces.
    delete edit->validator();
    edit->setValidator(new StoredBytesValidator(encoding, maxBytes, edit));
    WatchCutTyping(edit);
    const QString text = edit->text();
    const QString cut = CutToStoredBytes(text, maxBytes, encoding);
    // Setting equal text would needlessly clear the undo history.
    if (cut != text) edit->setText(cut);
}
