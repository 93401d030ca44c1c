#pragma once

class CVessaDocument;
class QWidget;

// Where a find or replace runs: a context of the finding window, one window to search, or one document's
// actions. Empty members are not part of the scope.
struct FindScope {
    QWidget* context = nullptr;
    QWidget* window = nullptr;
    CVessaDocument* document = nullptr;

    bool IsEmpty() const { return context == nullptr && window == nullptr && document == nullptr; }
};

// The Find and Replace dialogs the text editors provide; the main frame runs them modally.
class IFindDialogs {
  public:
    virtual ~IFindDialogs() = default;

    // Each returns the dialog's result.
    virtual int RunFind(const FindScope& scope) = 0;
    virtual int RunReplace(const FindScope& scope) = 0;
};

// The program hands its implementation over at start-up; null (the default) while there is none.
void SetFindDialogs(IFindDialogs* dialogs);
IFindDialogs* GetFindDialogs();
