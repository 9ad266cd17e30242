// SPDX-License-Identifier: GPL-3.0-or-later
#include "NameOrder.h"

#include "platform/SystemLocale.h"

#include <QCollator>
#include <algorithm>

// Sorts the entries in place with one collator set up per call; a plain comparison of the names
// breaks the collator's ties, and identical names may land either way round.
void NameOrder::Sort(QList<FolderEntry>& entries) {
    QCollator collator(SystemLocale::Get());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
}
