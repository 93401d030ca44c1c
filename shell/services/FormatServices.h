#pragma once

#include <QByteArray>
#include <cstdint>

// The FORMAT texts of the meta tags as the editor's dialogs use them: the data-source layer's formatter
// applies them. The program hands one implementation over at start-up.
class IFormatServices {
  public:
    virtual ~IFormatServices() = default;

    // Formats the input, read by the input format, by the format. -1 when the format is not recognised;
    // 0 with the result in output; otherwise the formatter's failure code.
    virtual int32_t FormatText(const QByteArray& format, const QByteArray& inputFormat,
                               const QByteArray& input, QByteArray& output) = 0;
};

// Null (the default) while there is none.
void SetFormatServices(IFormatServices* services);
IFormatServices* GetFormatServices();
