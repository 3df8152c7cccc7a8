// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tskincaption.h"

namespace zorvane::ui {

// Only sets the object name; Active stays true and SkinAlpha 0 from the member initialisers.
TSkinCaption::TSkinCaption(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SkinCaption1"));
}

}  // namespace zorvane::ui
