/*
 * Finds a font that really has fixed pitch by asking Qt what it would draw, not by trusting the
 * family name. FixedPitchFont builds on FixedPitchFamily, which tests candidates with
 * DrawsFixedPitch.
 */
#include "shell/FixedPitchFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

bool DrawsFixedPitch(const QString& family) {
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    // QFontInfo describes the font Qt matched, which may be a substitute for the family asked for.
    return QFontInfo(font).fixedPitch();
}

QString FixedPitchFamily(const QString& wanted) {
    if (DrawsFixedPitch(wanted)) return wanted;
    QStringList fallbacks = {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                             QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                             QStringLiteral("Noto Mono"), QStringLiteral("Nimbus Mono PS")};
    fallbacks += QFontDatabase::families();
    for (const QString& family : fallbacks)
        if (DrawsFixedPitch(family)) return family;
    // When no candidate passes, the caller gets its own family back, so fixed pitch is not
    // guaranteed.
    return wanted;
}

QFont FixedPitchFont(const QString& wanted) {
    QFont font(FixedPitchFamily(wanted));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    return font;
}
