// SPDX-License-Identifier: GPL-3.0-or-later
// How the window shows a name that holds control characters: each one as
// its picture from Unicode's Control Pictures block, so that a newline or a
// tab in a file name is seen instead of cutting or stretching the line.
#pragma once

#include <QString>

namespace zorvane::ui {

// `text` with every C0 control character (U+0000 to U+001F) replaced by its
// picture (U+2400 plus its code: a newline shows as U+240A, a tab as
// U+2409), DEL (U+007F) by U+2421 and NEL (U+0085, the next-line control) by
// U+2424, the symbol for newline; everything else unchanged. A text
// without control characters is given back as it came, without a copy.
QString withControlPictures(QString text);

}  // namespace zorvane::ui
