#include "builders/FieldTextLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Refuses a text that its record field could not keep whole.
class StoredBytesValidator : public QValidator {
  public:
    StoredBytesValidator(TextEncoding encoding, int maxBytes, QObject* parent)
        : QValidator(parent), encoding_(encoding), maxBytes_(maxBytes) {}

    State validate(QString& input, int& /*position*/) const override {
        return StoredByteCount(input, encoding_) <= maxBytes_ ? Acceptable : Invalid;
    }

  private:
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
    delete edit->validator();
    edit->setValidator(new StoredBytesValidator(encoding, maxBytes, edit));
    const QString text = edit->text();
    const QString cut = CutToStoredBytes(text, maxBytes, encoding);
    if (cut != text) edit->setText(cut);
}
