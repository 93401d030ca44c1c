/*
 * Supplies what a form field starts with and how it is written: type defaults and titles for new
 * columns, meta tags for fixed values, the opening TABLE tag, and archive storage of the option
 * classes. The Serialize methods share one pattern: storing writes the members in a fixed order,
 * and loading reads them in that order into temporaries, so a failed read returns false with the
 * object unchanged.
 */
#include "builders/FormOptions.h"

#include "browser/common/Archive.h"
#include "builders/resources/BuilderIds.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"

#include <limits>

namespace {

// The tag keywords of kinds 3 to 13.
constexpr ResourceId kFixedValueKeywords[] = {ControlIds::IDS_TAG_CURRENTTIMESTAMP,
                                              ControlIds::IDS_TAG_CURRENTDATE,
                                              ControlIds::IDS_TAG_CURRENTTIME,
                                              510,
                                              511,
                                              512,
                                              513,
                                              514,
                                              515,
                                              516,
                                              517};

constexpr int16_t kDefaultTextWidth = 40;

bool IsSet(const QString& value) {
    return !value.isEmpty() && value != QLatin1String("default");
}

bool ReadInt16(CArchive& archive, int16_t& value) {
    uint16_t raw = 0;
    if (!archive.ReadUInt16(raw)) return false;
    value = static_cast<int16_t>(raw);
    return true;
}

}  // namespace

QString FixedValueMetaTag(int32_t kind) {
    // The range check also guards the array index: kind 3 takes entry 0, kind 5 entry 2 and kind
    // 13 entry 10, the last of 11. The table's order must therefore follow FixedValueKind.
    if (kind < kCurrentTimeStamp || kind > kMethod) return QString();
    return QStringLiteral("<@") + LoadResourceString(kFixedValueKeywords[kind - kCurrentTimeStamp]) +
           QLatin1Char('>');
}

void WriteTableOpenTag(const CPageFormat& format, QString& output) {
    const QString& border = format.border;
    // A format with its default values gives only TABLE BORDER=0, since the four attributes below
    // are then all skipped.
    output += QStringLiteral("<TABLE BORDER=") +
              (border.isEmpty() || border == QLatin1String("none") ? QStringLiteral("0") : border);
    if (IsSet(format.cellSpacing)) output += QStringLiteral(" CELLSPACING=") + format.cellSpacing;
    if (IsSet(format.cellPadding)) output += QStringLiteral(" CELLPADDING=") + format.cellPadding;
    if (IsSet(format.backgroundColour))
        output += QStringLiteral(" BGCOLOR=\"") + format.backgroundColour + QLatin1Char('"');
    if (IsSet(format.borderColour))
        output += QStringLiteral(" BORDERCOLOR=\"") + format.borderColour + QLatin1Char('"');
    output += QStringLiteral(">\r");
}

bool CFieldValue::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(label);
        archive.WriteInt32(selected);
        archive.WriteString(value);
        return true;
    }
    // Loading starts from a new CFieldValue, so after the assignment the item has no kept record
    // and both encodings are UTF-8.
    CFieldValue loaded;
    if (!archive.ReadString(loaded.label) || !archive.ReadInt32(loaded.selected) ||
        !archive.ReadString(loaded.value))
        return false;
    *this = loaded;
    return true;
}

bool CTextOptions::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        // Height and width are signed 16-bit members written as unsigned; ReadInt16 turns them
        // back.
        archive.WriteUInt16(static_cast<uint16_t>(height));
        archive.WriteInt32(maxLength);
        archive.WriteInt32(scrolling);
        archive.WriteUInt16(static_cast<uint16_t>(width));
        archive.WriteString(defaultValue);
        return true;
    }
    CTextOptions loaded;
    if (!ReadInt16(archive, loaded.height) || !archive.ReadInt32(loaded.maxLength) ||
        !archive.ReadInt32(loaded.scrolling) || !ReadInt16(archive, loaded.width) ||
        !archive.ReadString(loaded.defaultValue))
        return false;
    *this = loaded;
    return true;
}

bool CCheckboxValues::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(checkedValue);
        archive.WriteInt32(initiallyChecked);
        return true;
    }
    CCheckboxValues loaded;
    if (!archive.ReadString(loaded.checkedValue) || !archive.ReadInt32(loaded.initiallyChecked)) return false;
    *this = loaded;
    return true;
}

CFormButtonTitles::CFormButtonTitles()
    : submitTitle(LoadResourceString(BuilderIds::IDS_SAVE_CAPTION)),
      resetTitle(LoadResourceString(BuilderIds::IDS_RESET_CAPTION)) {}

bool CFormButtonTitles::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(submitTitle);
        archive.WriteString(resetTitle);
        return true;
    }
    QString submit, reset;
    if (!archive.ReadString(submit) || !archive.ReadString(reset)) return false;
    submitTitle = submit;
    resetTitle = reset;
    return true;
}

void ApplyTypeDefaults(int32_t typeCode, int32_t length, int16_t& fieldType, CTextOptions& options) {
    const auto code = static_cast<uint32_t>(typeCode);
    // Sets only the type, width and maximum length; height, scrolling and the default value stay
    // as the caller had them.
    auto textField = [&](int16_t width, int32_t maxLength) {
        fieldType = kTextField;
        options.width = width;
        options.maxLength = maxLength;
    };
    if (code == FourCC("date")) {
        textField(10, 20);
    } else if (code == FourCC("time")) {
        textField(12, 15);
    } else if (code == FourCC("tims")) {
        textField(23, 36);
    } else if (code == FourCC("deci") || code == FourCC("dobl") || code == FourCC("floa") ||
               code == FourCC("long") || code == FourCC("mone") || code == FourCC("shor")) {
        textField(10, 30);
    } else if (code == FourCC("text") || code == FourCC("vcha") || code == FourCC("lcha")) {
        // The visible width follows the column length up to 40, and the maximum is the length
        // itself: length 25 gives 25 and 25, length 200 gives 40 and 200. Length 0 counts as no
        // limit and gives 40 and the largest int32_t.
        textField(
            length >= 1 && length <= kDefaultTextWidth ? static_cast<int16_t>(length) : kDefaultTextWidth,
            length == 0 ? std::numeric_limits<int32_t>::max() : length);
        // Of the three text types, only lcha starts as a scrolling field, three lines high.
        if (code == FourCC("lcha")) {
            options.height = 3;
            options.scrolling = 1;
        }
    } else if (code == FourCC("bool")) {
        fieldType = kRadioButtons;
    }
}

QString TitleFromColumnName(const QString& column) {
    QString title = column;
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    // The empty check comes first because title[0] needs a character. A first character outside
    // ASCII stays as it is, and a leading underscore has already become a blank, so the letter
    // after it is not upper-cased.
    if (!title.isEmpty() && title[0].unicode() < 128) title[0] = title[0].toUpper();
    return title;
}
