/*
 * Finds what a person could not read or press on a rendered screen, by combining the item tree
 * with grabbed pixels. The visible items are first flattened in paint order, and that one list
 * serves both the text checks and, read backwards, the press check. Texts are grabbed shown and
 * then hidden, the difference telling which of them are really drawn; only those go on to the
 * contrast, truncation and overlap tests. The sweep resizes the harness's window, waits for a
 * frame and runs these checks afresh for each theme and width.
 */
#include "support/qml/screen_check.h"

#include "support/qml/colour_contrast.h"
#include "support/qml/qml_harness.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantorel::testing {
namespace {

// Matches by class name, which also covers types derived from these three.
bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// A glyph of an icon font: a character or two from the private use area.
bool isIconGlyph(const QString& text)
{
    // Sizes count UTF-16 units, so a code point above U+FFFF takes two of them. toUcs4() joins
    // such a pair before the ranges are tested.
    if (text.isEmpty() || text.size() > 2)
        return false;
    const char32_t first = text.toUcs4().value(0);
    return (first >= 0xE000 && first <= 0xF8FF) || first >= 0xF0000;
}

// Disabled, as a person reads it: the item's own state, or a control of ours that stays hoverable
// while disabled (for its tooltip) and says so by `enabled_`.
bool disabled(const QQuickItem* item)
{
    // isEnabled() is already false when an ancestor is disabled, so only `enabled_` needs the walk
    // upwards.
    if (!item->isEnabled())
        return true;
    for (; item; item = item->parentItem()) {
        // An item without the property gives an invalid QVariant. It must be told apart from
        // false, or every plain item would count as disabled.
        const QVariant own = item->property("enabled_");
        if (own.isValid() && !own.toBool())
            return true;
    }
    return false;
}

double effectiveOpacity(const QQuickItem* item)
{
    // opacity() holds an item's own value only, so the chain is multiplied: 0.5 inside a parent at
    // 0.5 gives 0.25.
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// The part of the scene that `item`'s clipping ancestors (and its own clip) leave on screen.
QRectF clipRect(const QQuickItem* item, const QRectF& windowRect)
{
    // Starts from the whole window and only shrinks. The result is empty when the clips have
    // nothing in common, as for a row scrolled out of its list.
    QRectF rect = windowRect;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at->clip())
            rect &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return rect;
}

// The nearest popup an item is drawn in; items of one popup and those below it do not collide.
const QQuickItem* popupOf(const QQuickItem* item)
{
    // Null means the item is outside any popup, so two such items compare as equal in the overlap
    // test.
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem"))
            return item;
    return nullptr;
}

// Visible items bottom up, as the scene graph stacks them: children by z, those below zero under
// their parent.
void paintOrder(QQuickItem* item, QList<QQuickItem*>& out)
{
    // isVisible() takes the ancestors into account, so the whole subtree can be dropped here.
    if (!item->isVisible())
        return;
    QList<QQuickItem*> children = item->childItems();
    // The sort must be stable: siblings of equal z keep their child order, in which the later one
    // is drawn on top.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        if (child->z() < 0)
            paintOrder(child, out);
    out.append(item);
    for (QQuickItem* child : children)
        if (child->z() >= 0)
            paintOrder(child, out);
}

// Whether an item would take a mouse press, either through its own accepted buttons or through an
// enabled tap handler among its object children.
bool takesPress(const QQuickItem* item)
{
    if (!item->isEnabled())
        return false;
    if (item->acceptedMouseButtons() != Qt::NoButton)
        return true;
    const QObjectList& children = item->children();
    return std::any_of(children.begin(), children.end(), [](const QObject* child) {
        return child->inherits("QQuickTapHandler") && child->property("enabled").toBool();
    });
}

// Names an item for a report: its objectName, else its glyph code or text, else its class,
// followed by the nearest named ancestor. An unnamed text Save inside an item named toolbar reads
// "Save" in toolbar. Texts over 48 characters keep 47 and an ellipsis.
QString describe(const QQuickItem* item)
{
    if (!item->objectName().isEmpty())
        return item->objectName();
    const QString text = item->property("text").toString().simplified();
    QString what = QString::fromLatin1(item->metaObject()->className());
    if (isIconGlyph(text))
        what = QStringLiteral("glyph U+%1").arg(QString::number(uint(text.toUcs4().value(0)), 16).toUpper());
    else if (!text.isEmpty())
        what = QStringLiteral("\"%1\"").arg(text.size() > 48 ? text.left(47) + QChar(0x2026) : text);
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            return QStringLiteral("%1 in %2").arg(what, at->objectName());
    return what;
}

// Where a text's glyphs are in its own coordinates: its painted size placed by its alignment
// inside its padding.
QRectF glyphBox(const QQuickItem* text)
{
    // TextInput has no paintedWidth or paintedHeight; reading them there would give 0 and an empty
    // box.
    const bool input = text->inherits("QQuickTextInput");
    const double paintedWidth = text->property(input ? "contentWidth" : "paintedWidth").toDouble();
    const double paintedHeight = text->property(input ? "contentHeight" : "paintedHeight").toDouble();
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double bottom = text->property("bottomPadding").toDouble();
    // The effective alignment includes right-to-left mirroring, which the plain
    // horizontalAlignment does not.
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    // With a width of 200, paddings of 10 and a painted width of 60, the room is 180. Right
    // alignment then puts x at 10 + 180 - 60 = 130, and centring at 70.
    const double roomWidth = text->width() - left - right;
    const double roomHeight = text->height() - top - bottom;
    double x = left;
    double y = top;
    if (horizontal & Qt::AlignRight)
        x += roomWidth - paintedWidth;
    else if (horizontal & Qt::AlignHCenter)
        x += (roomWidth - paintedWidth) / 2;
    if (vertical & Qt::AlignBottom)
        y += roomHeight - paintedHeight;
    else if (vertical & Qt::AlignVCenter)
        y += (roomHeight - paintedHeight) / 2;
    QRectF box(x, y, paintedWidth, paintedHeight);
    // A field scrolls its text inside itself.
    if (input)
        box &= QRectF(0, 0, text->width(), text->height());
    return box;
}

// A text that proved to be drawn, kept for the overlap pass. `scene` is already clipped, so parts
// that are scrolled away cannot collide. The item is not owned.
struct DrawnText
{
    QQuickItem* item = nullptr;
    QRectF scene;
    QRect pixels;
};

// Rounds outwards so that partly covered pixels count: at a ratio of 2, x 10.25 with width 5 spans
// 20.5 to 30.5 and becomes pixels 20 to 30. Cutting to the image keeps the scan line reads in
// bounds.
QRect toPixels(const QRectF& scene, double ratio, const QSize& imageSize)
{
    const QRectF scaled(scene.topLeft() * ratio, scene.size() * ratio);
    return scaled.toAlignedRect() & QRect(QPoint(0, 0), imageSize);
}

double luminanceOf(QRgb pixel)
{
    return luminance(QColor::fromRgb(pixel));
}

} // namespace

// Keeps a plain pointer, so the window must outlive the check.
ScreenCheck::ScreenCheck(QQuickWindow* window, ScreenCheckRules rules)
    : m_window(window)
    , m_rules(std::move(rules))
{ }

// Although const, this briefly changes the opacity of the window's texts. They have their own
// values back before anything is returned.
QStringList ScreenCheck::findings(const QString& theme) const
{
    QStringList out;
    const QString where = QStringLiteral("%1 at %2 px, %3: ").arg(m_rules.screen).arg(m_window->width()).arg(theme);
    const QRectF windowRect(0, 0, m_window->width(), m_window->height());
    QList<QQuickItem*> stack;
    paintOrder(m_window->contentItem(), stack);
    // An entry row* matches row-3 and also row itself; without the star the whole name must be
    // equal.
    const auto named = [&](const QString& name) {
        return std::any_of(m_rules.ignored.cbegin(), m_rules.ignored.cend(), [&](const QString& entry) {
            return entry.endsWith(QLatin1Char('*')) ? name.startsWith(QStringView(entry).chopped(1)) : name == entry;
        });
    };
    // Walks up from the item, so naming a container leaves out everything inside it.
    const auto ignored = [&](const QQuickItem* item) {
        for (const QQuickItem* at = item; at; at = at->parentItem())
            if (!at->objectName().isEmpty() && named(at->objectName()))
                return true;
        return false;
    };

    QList<QQuickItem*> texts;
    for (QQuickItem* item : stack)
        if (isText(item) && !disabled(item) && !item->property("text").toString().trimmed().isEmpty() && !ignored(item))
            texts.append(item);

    // What the window shows with its texts, and without them: the difference is what each text
    // draws, and the second is the ground it is read against.
    const QImage shown = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
    // Saved in the order of `texts`, since the restoring loop pairs them by index. Opacity is used
    // because hiding the items would let positioners and layouts move their neighbours.
    QList<double> opacities;
    for (QQuickItem* text : texts) {
        opacities.append(text->opacity());
        text->setOpacity(0);
    }
    const QImage ground = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts.at(i)->setOpacity(opacities.at(i));
    // Both images are read at the same coordinates below, so differing sizes cannot be compared.
    if (shown.isNull() || ground.isNull() || shown.size() != ground.size())
        return {where + QStringLiteral("the window could not be grabbed")};
    // Image pixels per window unit: a 1400 pixel grab of a 700 wide window gives 2.
    const double ratio = double(shown.width()) / std::max(1, m_window->width());

    QList<DrawnText> drawn;
    for (QQuickItem* text : texts) {
        const QRectF scene = text->mapRectToScene(glyphBox(text)) & clipRect(text, windowRect);
        if (scene.width() < 1 || scene.height() < 1)
            continue;
        const QRect pixels = toPixels(scene, ratio, shown.size());
        // Every pixel of the box goes into `grounds`, changed or not, while `peak` follows only
        // the changed ones. It starts at 1, the contrast of a colour with itself.
        QList<QRgb> grounds;
        double peak = 1;
        int changed = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(ground.constScanLine(y));
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                grounds.append(b[x]);
                if (a[x] != b[x]) {
                    ++changed;
                    peak = std::max(peak, contrast(QColor::fromRgb(a[x]), QColor::fromRgb(b[x])));
                }
            }
        }
        // A text that changes no pixel is not drawn where a person could see it.
        if (changed < 3)
            continue;
        drawn.append({text, scene, pixels});

        // The median by luminance stands for the ground, so a thin border or a small highlight in
        // the box does not decide it. The list cannot be empty here, as at least three pixels
        // changed.
        std::nth_element(grounds.begin(), grounds.begin() + grounds.size() / 2, grounds.end(),
                         [](QRgb a, QRgb b) { return luminanceOf(a) < luminanceOf(b); });
        const QColor under = QColor::fromRgb(grounds.at(grounds.size() / 2));
        QColor ink = text->property("color").value<QColor>();
        // Relies on the opacities having been restored above; otherwise each ink would be fully
        // transparent.
        ink.setAlphaF(float(ink.alphaF() * effectiveOpacity(text)));
        const double stated = contrast(over(ink, under), under);
        const QString content = text->property("text").toString();
        const QFont font = text->property("font").value<QFont>();
        // QFontInfo gives a pixel size for fonts set in points too, where QFont::pixelSize()
        // returns -1.
        const int pixelSize = QFontInfo(font).pixelSize();
        const bool icon = isIconGlyph(content);
        // A 20 pixel bold text needs 3.0, the same size in normal weight 4.5, and 24 pixels need
        // 3.0 in any weight.
        const bool large = pixelSize >= 24 || (pixelSize >= 19 && font.weight() >= QFont::Bold);
        // Both measures must fall short for a report, which then shows the better one. With 4.5
        // needed, 3.9 stated and a peak of 4.2 report 4.2, while a peak of 4.6 passes.
        const double needed = icon || large ? 3.0 : 4.5;
        // The pixels have the last word: a layer or a shader may draw the text otherwise than
        // its colour says.
        if (stated < needed && peak < needed)
            out.append(where
                       + QStringLiteral("%1 %2 has a contrast of %3:1 on %4 (needs %5:1)")
                             .arg(icon ? QStringLiteral("icon") : QStringLiteral("text"), describe(text))
                             .arg(std::max(stated, peak), 0, 'f', 1)
                             .arg(under.name())
                             .arg(needed, 0, 'f', 1));

        if (text->property("truncated").toBool() && !m_rules.allowedTruncations.contains(text->objectName())
            && !m_rules.allowedTruncations.contains(content))
            out.append(where + QStringLiteral("text %1 is cut short").arg(describe(text)));
    }

    // Starting j after i meets each pair once and never a text with itself.
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            const DrawnText& a = drawn.at(i);
            const DrawnText& b = drawn.at(j);
            if (popupOf(a.item) != popupOf(b.item) || a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item))
                continue;
            const QRectF both = a.scene & b.scene;
            // An overlap thinner than 2 units either way is let pass, so boxes that merely touch
            // are not reported.
            if (both.width() >= 2 && both.height() >= 2)
                out.append(where + QStringLiteral("texts %1 and %2 overlap").arg(describe(a.item), describe(b.item)));
        }
    }

    for (QQuickItem* control : stack) {
        if (!control->inherits("QQuickAbstractButton") || disabled(control) || ignored(control)
            || effectiveOpacity(control) < 0.01)
            continue;
        // Only the part left by clipping is tested: a button 100 high with its upper 40 showing is
        // probed 20 below its top, not at 50.
        const QRectF rect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))
                            & clipRect(control, windowRect);
        if (rect.width() < 2 || rect.height() < 2)
            continue;
        const QPointF middle = rect.center();
        // Stays null when nothing accepts a press at that point, which is not reported.
        const QQuickItem* taker = nullptr;
        // Reverse paint order, so the first match is the topmost item. The clip is tested
        // separately because contains() knows nothing of clipping ancestors.
        for (auto it = stack.crbegin(); it != stack.crend() && !taker; ++it) {
            const QQuickItem* item = *it;
            if (takesPress(item) && clipRect(item, windowRect).contains(middle)
                && item->contains(item->mapFromScene(middle)))
                taker = item;
        }
        // A modal popup's overlay takes every press below it, as it should.
        if (!taker || taker == control || control->isAncestorOf(taker) || taker->isAncestorOf(control)
            || taker->inherits("QQuickOverlay"))
            continue;
        out.append(where + QStringLiteral("control %1 is under %2, which takes its press").arg(describe(control), describe(taker)));
    }
    return out;
}

// The harness must have a window already. Three themes with two extra widths make 3 x 5 = 15
// readings.
QStringList ScreenCheck::sweep(QmlHarness& harness, const ScreenCheckRules& rules, const QStringList& themes,
                               const std::function<void(const QString&)>& applyTheme, int height)
{
    QStringList out;
    const QSize first = harness.window()->size();
    for (const QString& theme : themes) {
        // Calling an empty std::function would throw, so it is tested first.
        if (applyTheme)
            applyTheme(theme);
        QList<int> all(widths.begin(), widths.end());
        all += rules.alsoAt;
        for (const int width : std::as_const(all)) {
            harness.resizeWindow(QSize(width, height));
            // A missing frame becomes a finding of its own, and the sweep goes on with the next
            // width.
            if (!harness.waitForFrame()) {
                out.append(QStringLiteral("%1 at %2 px, %3: no frame was drawn").arg(rules.screen).arg(width).arg(theme));
                continue;
            }
            out += ScreenCheck(harness.window(), rules).findings(theme);
        }
    }
    harness.resizeWindow(first);
    harness.waitForFrame();
    return out;
}

} // namespace vantorel::testing
