#include "app/FormatServices.h"

#include "datasources/format/Formatter.h"

namespace {

// The samples are short: the formatter writes them into a buffer of this size.
constexpr uint32_t kOutputSize = 64;

}  // namespace

int32_t TFormatServices::FormatText(const QByteArray& format, const QByteArray& inputFormat,
                                    const QByteArray& input, QByteArray& output) {
    const TFormatter formatter(format.constData(), inputFormat.constData());
    if (formatter.GetKind() < 0) return -1;
    char buffer[kOutputSize] = {};
    const int32_t result = formatter.Format(buffer, kOutputSize, input.constData());
    if (result == 0) output = QByteArray(buffer);
    return result;
}
