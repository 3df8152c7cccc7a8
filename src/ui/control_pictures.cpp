// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control_pictures.h"

namespace zorvane::ui {

namespace {

constexpr char16_t kFirstControlPicture = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;
// NEL, the next-line control of ISO 8859 and Unicode, which some editors
// and terminals break a line at: the symbol for newline, unlike the line
// feed's picture (U+240A).
constexpr char16_t kNextLine = 0x85;
constexpr char16_t kNextLinePicture = 0x2424;

constexpr bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f || c == kNextLine;
}

}  // namespace

QString withControlPictures(QString text)
{
    // The results list asks this of every line it paints: a line without
    // control characters costs one look at each of its characters.
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !isControl(chars[first].unicode()))
        ++first;
    if (first == size)
        return text;
    // Each picture is one UTF-16 unit, as each control character is.
    QChar* const shown = text.data();
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = shown[i].unicode();
        if (c == 0x7f)
            shown[i] = QChar(kDeletePicture);
        else if (c == kNextLine)
            shown[i] = QChar(kNextLinePicture);
        else if (c < 0x20)
            shown[i] = QChar(static_cast<char16_t>(kFirstControlPicture + c));
    }
    return text;
}

}  // namespace zorvane::ui
