#pragma once

// Styling a whole page as a benchmark needs it: our lexer styles a bounded share at once and the rest while
// the application is idle, so the idle steps are run until every line is styled.

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>

#include "editors/SyntaxColorLexer.h"

inline void StyleWholePage(QsciScintilla& editor) {
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    if (const auto* lexer = dynamic_cast<const CSyntaxColorLexer*>(editor.lexer()))
        while (!lexer->Settled()) QCoreApplication::processEvents();
}
