#pragma once
// Shortens a text to a width: characters are taken off the end until the rest followed
// by "..." fits, or one character is left.

#include <QString>

class QFontMetrics;

namespace kinovo {

QString FitText(const QFontMetrics& metrics, const QString& text, int width);

} // namespace kinovo
