// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Whether every tag of `content` holds at most `limit` attributes, counted as the "=" signs
// outside quotes; comments, CDATA sections and processing instructions are skipped. A quick,
// linear look before parsing: the parser takes a whole start tag before anyone may stop it, and
// one tag of a million attributes costs it seconds and hundreds of MiB.
bool TagsWithinAttributeLimit(const QByteArray& content, int limit);
