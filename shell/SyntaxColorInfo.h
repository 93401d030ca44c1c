#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

// One text-colouring category of the Preferences dialog's Text page; the page owns the records and the
// colour list shows each one in its font and colour.
struct CSyntaxColorInfo {
    virtual ~CSyntaxColorInfo() = default;

    // Makes the font again from the face name and size: fixed pitch, normal weight, size pixels high.
    void RecreateFont();

    QString name;
    QFont font;
    QString faceName;
    int32_t size = 0;
    uint32_t textColor = 0;  // 0x00BBGGRR
};
