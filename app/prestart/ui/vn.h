#pragma once

#include "core/isolated_text.h"
#include "navigation/ancestor_tracker.h"
#include "navigation/route.h"
#include "prestart/ui/prestart_theme.h"
#include "prestart/ui/vn_theme_scope.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// Follows the nearest VNThemeScope of an item and the process-wide values behind it, and
/// says when the resolved context or the backdrop changed.
class VNScopeFollower : public QObject
{
    Q_OBJECT
public:
    /// `includeStart`: whether `start` itself counts when it is a scope.
    VNScopeFollower(QQuickItem* start, bool includeStart, QObject* parent = nullptr);

    VNThemeScope* scope() const;
    std::optional<VNScopeFields> fields() const;
    VNThemeContext context() const { return m_context; }
    QQuickItem* backdrop() const { return m_backdrop; }

signals:
    void contextChanged();
    void backdropChanged();

private:
    void followScope();
    void refresh();

    AncestorTracker* m_tracker;
    QPointer<VNThemeScope> m_scope;
    QMetaObject::Connection m_fieldsConnection;
    QMetaObject::Connection m_backdropConnection;
    VNThemeContext m_context;
    QPointer<QQuickItem> m_backdrop;
};

/// The theme's accessors, as the `VN` attached object of any item: `VN.ink`, `VN.body`,
/// `VN.onColour(c)`, `VN.showVNSheet(...)`... Each item's VN resolves the nearest VNThemeScope
/// above it in the visual tree and follows it when the item or an ancestor is reparented, when
/// the scope's fields change and when the platform's wallpaper or brightness change; every
/// property notifies through one signal, so bindings restyle at once.
class VN : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("VN is an attached property: use VN.ink and the like inside any item")
    QML_ATTACHED(VN)

    Q_PROPERTY(vantorel::VNThemeContext context READ context NOTIFY changed)
    Q_PROPERTY(vantorel::VNThemeEnum::VNTheme theme READ theme NOTIFY changed)
    Q_PROPERTY(bool glass READ glass NOTIFY changed)
    Q_PROPERTY(bool blur READ blur NOTIFY changed)
    Q_PROPERTY(bool wallpaperPainted READ wallpaperPainted NOTIFY changed)
    Q_PROPERTY(bool frosted READ frosted NOTIFY changed)
    Q_PROPERTY(QQuickItem* backdrop READ backdrop NOTIFY backdropChanged)

    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor cardColour READ cardColour NOTIFY changed)
    Q_PROPERTY(QColor field READ field NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor headerColour READ headerColour NOTIFY changed)

    Q_PROPERTY(QColor brand READ brand CONSTANT)
    Q_PROPERTY(QColor brandAccent READ brandAccent CONSTANT)
    Q_PROPERTY(QColor brandLight READ brandLight CONSTANT)
    Q_PROPERTY(QColor linkOnPaper READ linkOnPaper CONSTANT)
    Q_PROPERTY(vantorel::VNGradient gradient READ gradient CONSTANT)

    Q_PROPERTY(vantorel::VNTextStyle small READ small NOTIFY changed)
    Q_PROPERTY(vantorel::VNTextStyle body READ body NOTIFY changed)
    Q_PROPERTY(vantorel::VNTextStyle heading READ heading NOTIFY changed)
    Q_PROPERTY(vantorel::VNHeaderDecoration headerDecoration READ headerDecoration NOTIFY changed)
    Q_PROPERTY(vantorel::VNCardShadow cardShadow READ cardShadow NOTIFY changed)
    Q_PROPERTY(qreal cardBorderWidth READ cardBorderWidth NOTIFY changed)
    Q_PROPERTY(vantorel::VNMaterialTheme materialTheme READ materialTheme NOTIFY changed)
    // Appended, so that QML compiled against the earlier list keeps its property indices.
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    Q_PROPERTY(QColor mutedOnCard READ mutedOnCard NOTIFY changed)

public:
    explicit VN(QObject* attachee);

    static VN* qmlAttachedProperties(QObject* object);

    VNThemeContext context() const { return m_follower->context(); }
    VNColumn column() const { return vnColumn(context()); }
    VNTheme theme() const { return context().theme; }
    bool glass() const { return context().glass; }
    bool blur() const { return context().blur; }
    bool wallpaperPainted() const { return context().wallpaperPainted; }
    bool frosted() const { return vnFrosted(context()); }
    QQuickItem* backdrop() const { return m_follower->backdrop(); }

    QColor ink() const { return VNPalette::ink(column()); }
    QColor muted() const { return VNPalette::muted(column()); }
    QColor cardColour() const { return VNPalette::cardColour(column()); }
    QColor field() const { return VNPalette::field(column()); }
    QColor surface() const { return VNPalette::surface(column()); }
    QColor border() const { return VNPalette::border(column()); }
    QColor accent() const { return VNPalette::accent(column(), VNBrandColours::current()); }
    QColor headerColour() const { return VNPalette::headerColour(column(), VNBrandColours::current()); }
    QColor focusRing() const { return VNPalette::focusRing(column()); }
    QColor accentText() const { return VNPalette::accentText(column(), VNBrandColours::current()); }
    QColor mutedOnCard() const { return VNPalette::mutedOnCard(column()); }

    QColor brand() const { return VNBrandColours::current().brand; }
    QColor brandAccent() const { return VNBrandColours::current().brandAccent; }
    QColor brandLight() const { return VNBrandColours::current().brandLight; }
    QColor linkOnPaper() const { return VNBrandColours::current().linkOnPaper; }
    VNGradient gradient() const { return VNGradient::of(VNBrandColours::current()); }

    VNTextStyle small() const { return VNTextStyle::small(column()); }
    VNTextStyle body() const { return VNTextStyle::body(column()); }
    VNTextStyle heading() const { return VNTextStyle::heading(column()); }
    VNHeaderDecoration headerDecoration() const { return VNHeaderDecoration::of(column(), VNBrandColours::current()); }
    VNCardShadow cardShadow() const { return VNCardShadow::of(column()); }
    /// Cards carry a hairline in glass only.
    qreal cardBorderWidth() const { return column() == VNColumn::glass ? 1 : 0; }
    VNMaterialTheme materialTheme() const { return VNMaterialTheme::of(theme(), glass(), VNBrandColours::current()); }

    Q_INVOKABLE QColor onColour(const QColor& fill) const { return vnOnColour(fill); }
    Q_INVOKABLE vantorel::VNMaterialTheme materialThemeFor(vantorel::VNThemeEnum::VNTheme theme, bool glass) const
    {
        return VNMaterialTheme::of(theme, glass, VNBrandColours::current());
    }
    Q_INVOKABLE QString themeName(vantorel::VNThemeEnum::VNTheme theme) const { return vnThemeName(theme); }

    /// Opens a modal bottom sheet on the navigator that shows this item (see showVNSheet).
    Q_INVOKABLE vantorel::Route* showVNSheet(QQmlComponent* content, QQmlComponent* actions);
    /// Opens a modal dialog on the navigator that shows this item (see showVNDialog).
    Q_INVOKABLE vantorel::Route* showVNDialog(QQmlComponent* content);
    /// Platform, page or file text set apart from the app's words around it (isolatedText), for a
    /// binding that puts the two in one text.
    Q_INVOKABLE QString isolated(const QString& text) const { return isolatedText(text); }

signals:
    void changed();
    void backdropChanged();

private:
    QPointer<QQuickItem> m_item;
    VNScopeFollower* m_follower;
};

} // namespace vantorel
