#pragma once

#include "foundation/Text.h"
#include "platform/ModelText.h"

#include <QString>
#include <cstdint>

class ISnippetView;

// The builder template of the Snippets pane with the resource id; empty without a pane or for an unknown
// id.
QString SnippetText(const ISnippetView* snippets, int32_t resourceId);

// A text of a specification as the builders hold it.
template <class Specification>
QString LoadModelText(const Specification& specification, void (Specification::*get)(CText&) const) {
    CText text;
    (specification.*get)(text);
    return TextToString(text);
}

// Stores the text over the specification's text in that text's encoding, so that a text loaded and
// stored unedited keeps its bytes; a text that encoding cannot hold is stored as UTF-8.
template <class Specification>
void StoreModelText(const QString& value, Specification& specification,
                    void (Specification::*get)(CText&) const, void (Specification::*set)(const CText&)) {
    CText text;
    (specification.*get)(text);
    if (!CStringToText(value, text)) CStringToText(value, text, TextEncoding::Utf8);
    (specification.*set)(text);
}

// As StoreModelText, except over a text the specification lacks (empty, or the single character a reader
// ignores) when the value is the one a reader supplies in its place: an absent item stays absent.
template <class Specification>
void StoreModelTextUnlessSupplied(const QString& value, const QString& supplied, Specification& specification,
                                  void (Specification::*get)(CText&) const,
                                  void (Specification::*set)(const CText&)) {
    CText text;
    (specification.*get)(text);
    if (text.GetLength() <= 1 && value == supplied) return;
    StoreModelText(value, specification, get, set);
}

// A new text of a generated specification (UTF-8).
CText NewModelText(const QString& value);
