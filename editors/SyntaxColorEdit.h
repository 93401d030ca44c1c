#pragma once

// The colouring that the text view and the HTML edit control share: their lexer, the colour, font, tab and
// indent settings of "TextOptions", the HTML keyword list of "html.ini", the checkerboard left margin, and
// the flash that selects the opening tag for a moment when a ">" is typed.

#include <QColor>
#include <QFont>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "editors/SyntaxColorLexer.h"

class QsciScintilla;

class CSyntaxColorEdit {
  public:
    // The eight colours, in the order the settings are read.
    enum ColourSlot {
        kCommentColour,
        kHtmlKeywordColour,
        kMetaTagKeywordColour,
        kAttributeNameColour,
        kAttributeValueColour,
        kVariableColour,
        kDefaultTextColour,
        kBackgroundColour,
        kColourCount
    };
    static constexpr int kFlashMilliseconds = 150;

    CSyntaxColorEdit();
    virtual ~CSyntaxColorEdit();
    CSyntaxColorEdit(const CSyntaxColorEdit&) = delete;
    CSyntaxColorEdit& operator=(const CSyntaxColorEdit&) = delete;

    // The editor's set-up when it is first shown: word wrap, initial colours, keywords and settings.
    void InitializeColoring(QsciScintilla* editWindow);
    // Fills the keyword list from "html.ini" in the current folder, else beside the program; once.
    void LoadKeywords();
    // Reads the "TextOptions" settings and applies them; with redraw the editor is restyled and repainted.
    void LoadTextOptions(bool redraw);
    // Moves (line, column) from a ">" to the "<" that opens its tag (class 2 HTML, 4 meta tag).
    bool FindOpeningTag(uint8_t colourClass, int32_t* line, int32_t* column) const;

    bool ColoringEnabled() const { return lexer_->Classifier().Enabled(); }
    const QColor& Colour(ColourSlot slot) const { return colours_[slot]; }
    // The font of "FontName"; none while the editor keeps its own.
    const std::optional<QFont>& OwnFont() const { return ownFont_; }
    CSyntaxColorLexer& Lexer() { return *lexer_; }
    QTimer& FlashTimer() { return flashTimer_; }
    bool IsFlashing() const { return flashCaret_ >= 0; }

  private:
    class FlashInputGuard;

    void OnCharAdded(int character);
    void FlashOpeningTag();
    void EndFlash();
    void ApplyColours();
    void ApplyFont();

    QsciScintilla* editWindow_ = nullptr;
    std::unique_ptr<CSyntaxColorLexer> lexer_;
    std::array<QColor, kColourCount> colours_;
    std::optional<QFont> ownFont_;
    std::vector<std::string> keywords_;
    QTimer flashTimer_;
    std::unique_ptr<FlashInputGuard> flashInputGuard_;
    long flashCaret_ = -1;
};
