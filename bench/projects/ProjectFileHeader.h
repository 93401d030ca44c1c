#pragma once

#include <QByteArray>

// The lines a project file of the current format begins with.
inline QByteArray ProjectFileHeader() {
    return "#Ostramend Vessa Editor Project File\r\n#Ostramend Vessa Editor Generated File\r\n#Format Version "
           "2.0\r\n\r\n";
}
