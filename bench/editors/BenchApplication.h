#pragma once

#include <QApplication>
#include <memory>

#include "model/TagDictionary.h"

// The editors' benchmarks run the real widgets: one offscreen application and the tag dictionary the
// colouring reads, made once per process.
inline void EnsureApplication() {
    static std::unique_ptr<QApplication> application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "editors_bench";
        static char* argv[] = {name, nullptr};
        BuildTagDictionary();
        return std::make_unique<QApplication>(argc, argv);
    }();
}
