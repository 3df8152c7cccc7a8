// SPDX-License-Identifier: GPL-3.0-or-later
// Links the clicker plugin into a static program, where QT_QPA_GENERIC_PLUGINS
// finds it as it finds a plugin file elsewhere.
#include <QtPlugin>

Q_IMPORT_PLUGIN(ClickerPlugin)
