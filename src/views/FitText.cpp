/*
 * Measures the text again after each dropped character; at one character it stops without a fit,
 * so the result can still be wider than `width`.
 */
#include "views/FitText.h"

#include <QFontMetrics>

namespace kinovo {

QString FitText(const QFontMetrics& metrics, const QString& text, int width)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QString dots = "...";
    QString kept = text;
    while (kept.size() > 1) {
        kept.chop(1);
        if (metrics.horizontalAdvance(kept + dots) <= width) {
            break;
        }
    }
    return kept + dots;
}

} // namespace kinovo
