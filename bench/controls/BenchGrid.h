#pragma once

// A grid whose rows are plain lists of cell texts.

#include "controls/GridListCtrl.h"

#include <QStringList>

struct TextRow : CRowObject {
    QStringList texts;
};

class TextGrid : public CGridListCtrl {
  public:
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override {
        texts = static_cast<TextRow*>(row)->texts;
        return true;
    }
};
