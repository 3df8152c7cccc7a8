// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's AT-SPI bridge answers a screen reader's questions but drops events
// it has no mapping for (a StateChangedEvent for expanded, every table model
// change) and reports a TreeItem as a table cell. The events are sent here
// as the bridge sends its own: from its connection to the accessibility
// bus, on the object paths it gives the interfaces, so a client takes them
// for the window's.
#include "ui/atspi_events.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspi_constant_mappings_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace zorvane::ui::atspi {

namespace {

// A reference to an accessible object: the bus name of its application and
// its path, D-Bus signature "(so)".
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

}  // namespace

}  // namespace zorvane::ui::atspi

Q_DECLARE_METATYPE(zorvane::ui::atspi::ObjectReference)

namespace zorvane::ui::atspi {

namespace {

const QString kObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");
const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
// children-changed is sent for this many rows of a change at most: a
// folder with thousands of sub-folders would otherwise make as many
// interfaces and signals; row-inserted and row-deleted give the whole count.
constexpr int kAnnouncedChildren = 100;

// The bridge of this platform, or null (another platform).
QSpiAccessibleBridge* bridge()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = integration ? integration->accessibility() : nullptr;
    return qobject_cast<QSpiAccessibleBridge*>(dynamic_cast<QObject*>(accessibility));
}

// The bridge while a screen reader listens, else null.
QSpiAccessibleBridge* activeBridge()
{
    return QAccessible::isActive() ? bridge() : nullptr;
}

QString pathOf(QAccessibleInterface* object)
{
    if (!object || !object->isValid())
        return kNullPath;
    return kObjectPathPrefix + QString::number(QAccessible::uniqueId(object));
}

QVariant referenceTo(const QDBusConnection& connection, const QString& path)
{
    return QVariant::fromValue(ObjectReference{connection.baseService(), QDBusObjectPath(path)});
}

// An Event.Object signal as the bridge sends them: detail, two numbers,
// the event's data and the application's root.
void send(QSpiAccessibleBridge* bridge, const QString& path, const QString& member, const QString& detail, int detail1,
          int detail2, const QVariant& data)
{
    static const bool registered = [] {
        qDBusRegisterMetaType<ObjectReference>();
        return true;
    }();
    (void)registered;
    QDBusConnection connection = bridge->dBusConnection();
    if (!connection.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(path, kObjectEvents, member);
    signal << detail << detail1 << detail2 << QVariant::fromValue(QDBusVariant(data))
           << referenceTo(connection, kRootPath);
    connection.send(signal);
}

void announceChildren(QSpiAccessibleBridge* bridge, QAccessibleInterface* tree, const QString& change, int first,
                      int count, bool added)
{
    const QString treePath = pathOf(tree);
    const QDBusConnection connection = bridge->dBusConnection();
    for (int index = first; index < first + std::min(count, kAnnouncedChildren); ++index) {
        const QString childPath = added ? pathOf(tree->child(index)) : kNullPath;
        send(bridge, treePath, QStringLiteral("ChildrenChanged"), change, index, 0, referenceTo(connection, childPath));
    }
}

}  // namespace

void useTreeItemRole()
{
    QSpiAccessibleBridge* const bridge = atspi::bridge();
    if (!bridge)
        return;
    // The mapping is the bridge's own, read on every GetRole, and filled
    // afresh when a screen reader turns the bridge on; the bridge itself is
    // no constant object.
    auto& roles = const_cast<QSpiAccessibleBridge::SpiRoleMapping&>(bridge->spiRoleNames());
    const auto found = roles.constFind(QAccessible::TreeItem);
    if (found != roles.cend() && found->spiRole() == ATSPI_ROLE_TREE_ITEM)
        return;
    roles.insert(QAccessible::TreeItem,
                 RoleNames(ATSPI_ROLE_TREE_ITEM, QStringLiteral("tree item"), QSpiAccessibleBridge::tr("tree item")));
}

void announceState(QAccessibleInterface* object, const char* state, bool on)
{
    QSpiAccessibleBridge* bridge = activeBridge();
    if (!bridge || !object)
        return;
    const QString path = pathOf(object);
    send(bridge, path, QStringLiteral("StateChanged"), QString::fromLatin1(state), on ? 1 : 0, 0,
         referenceTo(bridge->dBusConnection(), path));
}

void announceRowsInserted(QAccessibleInterface* tree, int first, int count)
{
    QSpiAccessibleBridge* bridge = activeBridge();
    if (!bridge || !tree || count <= 0)
        return;
    send(bridge, pathOf(tree), QStringLiteral("RowInserted"), QString(), first, count, QString());
    announceChildren(bridge, tree, QStringLiteral("add"), first, count, true);
}

void announceRowsRemoved(QAccessibleInterface* tree, int first, int count)
{
    QSpiAccessibleBridge* bridge = activeBridge();
    if (!bridge || !tree || count <= 0)
        return;
    send(bridge, pathOf(tree), QStringLiteral("RowDeleted"), QString(), first, count, QString());
    announceChildren(bridge, tree, QStringLiteral("remove"), first, count, false);
}

}  // namespace zorvane::ui::atspi
