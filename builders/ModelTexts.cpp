/*
 * Turns model bytes into strings and back: snippets are decoded on reading, and new texts are
 * encoded as UTF-8.
 */
#include "builders/ModelTexts.h"

#include "shell/services/SnippetServices.h"

QString SnippetText(const ISnippetView* snippets, int32_t resourceId) {
    QByteArray text;
    if (snippets == nullptr || !snippets->GetSnippetText(resourceId, text)) return QString();
    return DecodeModelText(text);
}

CText NewModelText(const QString& value) {
    CText text;
    CStringToText(value, text, TextEncoding::Utf8);
    return text;
}
