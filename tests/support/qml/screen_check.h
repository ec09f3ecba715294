#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QQuickWindow;

namespace vantorel::testing {

class QmlHarness;

/// What a screen's own rules allow that the check would otherwise report.
struct ScreenCheckRules
{
    /// The screen's name in the reports.
    QString screen;
    /// Texts the screen elides on purpose (a long asset name in a list row): object names, or
    /// the full texts themselves. Keep it short; every entry says why beside it in the test.
    QStringList allowedTruncations;
    /// Items the check leaves out altogether, with what is inside them (object names; one that
    /// ends in "*" names every name it begins), each with its reason in the test.
    QStringList ignored;
    /// Widths the screen also meets inside the app, read after the three (a tab beside the open
    /// menu gets the window's width less the menu's).
    QList<int> alsoAt;
};

/// Reads a screen as a person would and reports what they could not: text with too little
/// contrast against the pixels under it (4.5:1; 3:1 for large text and icon glyphs), texts whose
/// drawn boxes overlap, texts cut short where the screen does not allow it, and enabled controls
/// whose middle is taken by another item that accepts the press.
///
/// Only what is drawn counts: a text that changes no pixel (hidden under a popup, scrolled
/// away, transparent) is left out, as are disabled items (and those inside a control whose
/// `enabled_` is false: our controls that stay hoverable while disabled, for their tooltips).
class ScreenCheck
{
public:
    /// The widths every screen is read at.
    static constexpr std::array<int, 3> widths{700, 1100, 1600};

    ScreenCheck(QQuickWindow* window, ScreenCheckRules rules);

    /// What the window shows now breaks, one line each, naming the screen, the window's width,
    /// `theme` and the item (its object name, else its text).
    QStringList findings(const QString& theme) const;

    /// findings() at each of `widths` (then the rules' `alsoAt`) and in each theme, `applyTheme` run before each theme (none:
    /// the screen's one theme, `themes` naming it). The harness's window and root are resized to
    /// each width at `height`, and a frame is waited for; the first size is restored at the end.
    static QStringList sweep(QmlHarness& harness, const ScreenCheckRules& rules, const QStringList& themes,
                             const std::function<void(const QString& theme)>& applyTheme = {}, int height = 900);

private:
    QQuickWindow* m_window;
    ScreenCheckRules m_rules;
};

} // namespace vantorel::testing
