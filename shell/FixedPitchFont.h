#pragma once

#include <QFont>
#include <QString>

// The one place that picks the font the editors and their previews draw text in. A machine may answer a
// family name, even the generic "monospace", with a font whose characters are not all of one width: the
// font is checked as the machine draws it, and another is taken when it is not of fixed pitch.

// Whether the machine draws the family with characters of one width.
bool DrawsFixedPitch(const QString& family);

// The family asked for when the machine draws it with a fixed pitch, else the first that it does of the
// system's fixed-pitch font, some widespread fixed-pitch families and then every installed family.
QString FixedPitchFamily(const QString& wanted);

// A fixed-pitch font of normal weight for the family asked for; its size is left to the caller.
QFont FixedPitchFont(const QString& wanted);
