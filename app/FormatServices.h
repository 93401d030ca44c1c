#pragma once

#include "shell/services/FormatServices.h"

// The editor's FORMAT texts applied by the data-source layer's formatter.
class TFormatServices : public IFormatServices {
  public:
    int32_t FormatText(const QByteArray& format, const QByteArray& inputFormat, const QByteArray& input,
                       QByteArray& output) override;
};
