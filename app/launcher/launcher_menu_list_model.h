#pragma once

#include "core/keyed_list_model.h"

#include <QString>
#include <QVariantList>

namespace vantorel {

/// One row of the platform's menu in the home sidebar: an app's heading or one of its pages.
struct LauncherMenuRow
{
    Q_GADGET
    Q_PROPERTY(bool heading MEMBER heading)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString url MEMBER url)

public:
    /// The app's place in the menu, and for a page its address: apps carry no id here and two
    /// of them may share a name, while an app's pages are told apart by their addresses.
    QString rowKey;
    bool heading = false;
    QString title;
    QString url;

    const QString& key() const { return rowKey; }
    friend bool operator==(const LauncherMenuRow&, const LauncherMenuRow&) = default;
};

/// The home sidebar's menu as one flat list for its view: each app's heading, then its pages.
using LauncherMenuListModel = KeyedListModel<LauncherMenuRow>;

/// One option card of the home, as its view reads it.
struct LauncherOptionRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER optionKey)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString icon MEMBER icon)
    /// Maps of "text" and "colour".
    Q_PROPERTY(QVariantList badges MEMBER badges)
    Q_PROPERTY(QString footnote MEMBER footnote)

public:
    QString optionKey;
    QString title;
    QString subtitle;
    QString icon;
    QVariantList badges;
    QString footnote;

    const QString& key() const { return optionKey; }
    friend bool operator==(const LauncherOptionRow&, const LauncherOptionRow&) = default;
};

/// The home's option cards: a changed text changes its card in place, so a card under the
/// pointer stays where it is drawn while the home's inputs change.
using LauncherOptionListModel = KeyedListModel<LauncherOptionRow>;

/// The rows of the menu's apps (each a map of "name" and "pages", each page a map of "title" and
/// "url"); a page listed twice in one app is shown once.
QList<LauncherMenuRow> launcherMenuRows(const QVariantList& apps);

} // namespace vantorel
