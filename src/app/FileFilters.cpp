/*
 * Converts a pipe-separated filter list into Qt's form, pair by pair, rebuilding the pattern list
 * in parentheses after each description.
 */
#include "app/FileFilters.h"

#include <QRegularExpression>

namespace {

QString DescriptionWithoutPatterns(QString description)
{
    // Matches one parenthesised group at the very end, which would otherwise appear twice.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    return description.remove(trailingPatterns);
}

} // namespace

QString QtFileFilter(const QString& pipeFilter, const QStringList& extraPatterns)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // A last description without patterns is dropped. "Text (*.txt)|*.txt;*.*||" gives "Text
    // (*.txt *)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (filters.isEmpty()) {
            patterns += extraPatterns;
        }
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*")) {
                pattern = QStringLiteral("*");
            }
        }
        const QString description = DescriptionWithoutPatterns(parts[i]);
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}
