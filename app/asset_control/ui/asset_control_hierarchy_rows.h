#pragma once

#include "core/keyed_list_model.h"

#include <QObject>
#include <QString>

namespace vantorel {

/// One row of the hierarchy tree.
class AssetControlTreeRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER nodeKey)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    /// 1 for a customer, 2 for a site, else 0.
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(bool expandable MEMBER expandable)
    Q_PROPERTY(bool open MEMBER open)
    /// Held open by the search: its chevron shows open and does nothing.
    Q_PROPERTY(bool held MEMBER held)
    Q_PROPERTY(bool selected MEMBER selected)
    /// Its place among the children of the node expanded last, else -1.
    Q_PROPERTY(int growIndex MEMBER growIndex)
    Q_PROPERTY(QString growToken MEMBER growToken)

public:
    QString nodeKey;
    QString type;
    QString label;
    QString subtitle;
    int level = 0;
    bool expandable = false;
    bool open = false;
    bool held = false;
    bool selected = false;
    int growIndex = -1;
    QString growToken;

    const QString& key() const { return nodeKey; }
    friend bool operator==(const AssetControlTreeRow&, const AssetControlTreeRow&) = default;
};

/// One row of the columns and drill-down presentations.
class AssetControlListRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER nodeKey)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString totals MEMBER totals)
    Q_PROPERTY(bool onPath MEMBER onPath)
    Q_PROPERTY(bool opens MEMBER opens)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString nodeKey;
    QString type;
    QString label;
    QString totals;
    bool onPath = false;
    bool opens = false;
    bool selected = false;

    const QString& key() const { return nodeKey; }
    friend bool operator==(const AssetControlListRow&, const AssetControlListRow&) = default;
};

/// A category filter row: "all", "uncategorised" or a category id; the count empty while unknown.
class AssetControlCategoryRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER nodeKey)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString count MEMBER count)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString nodeKey;
    QString label;
    QString count;
    bool selected = false;

    const QString& key() const { return nodeKey; }
    friend bool operator==(const AssetControlCategoryRow&, const AssetControlCategoryRow&) = default;
};

/// A crumb: a node key and the text shown for it.
class AssetControlCrumb
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER nodeKey)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString nodeKey;
    QString label;

    const QString& key() const { return nodeKey; }
    friend bool operator==(const AssetControlCrumb&, const AssetControlCrumb&) = default;
};

/// One column of the columns presentation, its rows a model of their own.
class AssetControlHierarchyColumn
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER nodeKey)
    Q_PROPERTY(QString header MEMBER header)
    Q_PROPERTY(QObject* rows MEMBER rows)

public:
    QString nodeKey;
    QString header;
    QObject* rows = nullptr;

    const QString& key() const { return nodeKey; }
    friend bool operator==(const AssetControlHierarchyColumn&, const AssetControlHierarchyColumn&) = default;
};

using AssetControlTreeRows = KeyedListModel<AssetControlTreeRow>;
using AssetControlListRows = KeyedListModel<AssetControlListRow>;
using AssetControlCategoryRows = KeyedListModel<AssetControlCategoryRow>;
using AssetControlCrumbs = KeyedListModel<AssetControlCrumb>;
using AssetControlHierarchyColumns = KeyedListModel<AssetControlHierarchyColumn>;

} // namespace vantorel
