#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

// One text-colouring category of the Options dialog's Text page; the page owns the records and the colour
// list shows each one in its font and colour.
struct CSyntaxColorInfo {
    QString name;
    QFont font;
    int32_t size = 0;
    uint32_t textColor = 0;  // 0x00BBGGRR
};
