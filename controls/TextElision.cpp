/*
 * Finds how much of a text fits by doubling a trial length until one is refused, then bisecting
 * between the last accepted and the first refused length.
 */
#include "controls/TextElision.h"

#include <algorithm>

QString LongestFittingPrefix(const QString& text, qsizetype longest,
                             const std::function<bool(const QString& prefix)>& fits) {
    longest = std::clamp<qsizetype>(longest, 0, text.size());
    qsizetype fitting = 0;
    qsizetype failing = -1;
    for (qsizetype probe = 1;; probe *= 2) {
        const qsizetype length = std::min(probe, longest);
        if (length <= fitting) break;
        if (!fits(text.left(length))) {
            failing = length;
            break;
        }
        fitting = length;
    }
    // With an answer of 5, lengths 1, 2 and 4 fit and 8 fails, then 6 fails and 5 fits; failing
    // stays -1 when nothing was refused, which skips this loop.
    while (failing - fitting > 1) {
        const qsizetype middle = fitting + (failing - fitting) / 2;
        (fits(text.left(middle)) ? fitting : failing) = middle;
    }
    if (fitting > 0 && fitting < text.size() && text[fitting - 1].isHighSurrogate() &&
        text[fitting].isLowSurrogate())
        --fitting;
    return text.left(fitting);
}
