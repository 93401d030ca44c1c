#pragma once

// Records the window each Find and Replace the main window runs searches.

#include <QList>
#include <QWidget>

#include "shell/services/FindServices.h"

struct SearchedWindows : IFindDialogs {
    SearchedWindows() { SetFindDialogs(this); }
    ~SearchedWindows() override { SetFindDialogs(nullptr); }
    int RunFind(const FindScope& scope) override {
        windows << scope.window;
        return 0;
    }
    int RunReplace(const FindScope& scope) override {
        windows << scope.window;
        return 0;
    }
    QList<QWidget*> windows;
};
