#pragma once

#include <QString>

// A button of a form that a builder generates, as the Button Titles dialog sees it: the builders' form
// button entry implements it.
class IHtmlButton {
  public:
    virtual ~IHtmlButton() = default;

    // The text shown beside the title field.
    virtual QString GetLabelText() const = 0;
    virtual QString GetTitleText() const = 0;
    virtual void SetTitleText(const QString& title) = 0;
};
