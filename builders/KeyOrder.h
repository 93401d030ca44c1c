#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "shell/services/BuilderServices.h"

class CDragandDropListBox;

// The display order of a page's columns (or sort columns): keys into the page's dictionary.
class TKeyOrder {
  public:
    // The item data of the list box's items in list order; returns the count.
    int32_t LoadFromListBox(const CDragandDropListBox& listBox);
    // The keys in order; returns the count.
    int32_t LoadKeys(const QList<uint32_t>& keys);
    // n keys, each 0.
    void SetCount(int32_t n);
    int32_t GetCount() const { return count_; }
    // The key at the index; -1 at or past the end.
    int32_t GetKey(int32_t index) const;
    void SetKey(int32_t index, int32_t key);

  private:
    int32_t count_ = 0;
    std::unique_ptr<int32_t[]> keys_;
};

// A button of a generated form; its type bits let a page leave some buttons out.
class THtmlButton : public IHtmlButton {
  public:
    enum Type : int32_t { kReset = 1, kFind = 2, kSave = 4, kDelete = 8 };

    THtmlButton(const QString& label, const QString& caption, int32_t type)
        : label(label), caption(caption), type(type) {}

    // "RESET", "SUBMIT" for the three submit types, "UNKNOWN" otherwise.
    const char* GetTypeName() const;

    QString GetLabelText() const override { return label; }
    QString GetTitleText() const override { return caption; }
    void SetTitleText(const QString& title) override { caption = title; }

    QString label;
    QString caption;
    int32_t type;
};

// The default buttons of the search form (Find, Reset Values) and of the detail page (Save, Reset Values,
// Delete).
std::unique_ptr<THtmlButton> MakeDefaultButton(int32_t type);
