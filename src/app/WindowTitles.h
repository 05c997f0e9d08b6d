#pragma once
// The titles of a project's document windows: "model.qvp - Animation", and when one kind
// has several windows, each numbered in the order they were opened, as MDI programs do
// ("model.qvp - Animation:1", "model.qvp - Animation:2").

#include <QString>

#include <vector>

// `kinds`: the kind of every window, in the order the windows were opened; `names`
// gives a kind's name. One title per window, in the same order.
template <typename Kind, typename NameOf>
std::vector<QString> WindowTitles(const QString& documentTitle, const std::vector<Kind>& kinds, NameOf nameOf)
{
    std::vector<QString> titles;
    titles.reserve(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        int number = 0;
        int count = 0;
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            if (kinds[j] == kinds[i]) {
                ++count;
                number += j <= i ? 1 : 0;
            }
        }
        QString title = QStringLiteral("%1 - %2").arg(documentTitle, nameOf(kinds[i]));
        if (count > 1) {
            title += QStringLiteral(":%1").arg(number);
        }
        titles.push_back(title);
    }
    return titles;
}
