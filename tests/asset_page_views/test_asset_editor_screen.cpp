// The asset editor drawn over an asset-control tab, offscreen, against the simulator: an edit
// typed into the dialog and saved from its button, reported in the tab's message bar; a new
// asset whose save shows the form's own messages; the discard question from Cancel; and the
// screen check in every theme.
#include "../asset_control/asset_control_client_rig.h"
#include "../asset_control_views/asset_control_qml_types.h"

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_editor_action.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::QmlHarness;
using testing::waitMs;
using testing::waitUntil;

// Each test makes its own harness window, calls open() to put a tab in it, and then drives the
// dialog by taps and keys. State is read from two sides: the editor session for what was stored,
// and the shown texts for what a person sees. Changes may arrive later than the input that causes
// them, so most steps wait for a condition before they compare.
class TestAssetEditorScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    // Owned here. The host item in the harness is just its visual parent, which does not take
    // ownership, so the tab lives until cleanup() or the next open().
    std::unique_ptr<AssetControlTabItem> m_tab;

    // Finds the session afresh on each call and gives null when no editor is open. The tests call
    // it again after each step instead of keeping the pointer, because a save or a discard ends
    // the session; waiting for null is how they see the editor close.
    AssetControlEditorSession* editor() const
    {
        if (!m_tab || !m_tab->view())
            return nullptr;
        for (AssetControlEditorAction* action : m_tab->view()->findChildren<AssetControlEditorAction*>())
            if (action->editor())
                return action->editor();
        return nullptr;
    }
    // Loads an empty host item, builds the tab over the rig's client and waits for the first page.
    // On false the calling test must stop, since m_tab may then be null or its list may still be
    // loading.
    bool open(QmlHarness& harness)
    {
        if (!harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"))
            return false;
        AssetControlWorkspaceInputs in;
        // The rig is reached when the factory is called, not when it is stored, so m_rig must stay
        // alive as long as the workspace can ask for a client.
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.initialScope = testing::scopeOf(QStringLiteral("client"), QStringLiteral("1"));
        in.clock = &Clock::system();
        m_tab.reset(AssetControlTabItem::create(std::move(in), harness.engine()));
        if (!m_tab)
            return false;
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        m_tab->setParentItem(host);
        // The size is taken once and not followed, so the harness window has to keep its size for
        // the whole test.
        m_tab->setSize(QSizeF(host->width(), host->height()));
        AssetControlWorkspace* ws = m_tab->workspace();
        // At least one row is required because the tests take the first item of the page without
        // checking that there is one.
        return waitUntil([&] { return ws->itemCount() >= 1 && !ws->listLoading() && !ws->loading(); }, waitMs);
    }
    bool formShown()
    {
        // Both conditions matter: the session can exist before its body is a form, and the form's
        // content is waited for separately. The null test comes first in each pass, since the
        // session may not exist yet.
        return waitUntil([&] { return editor() && editor()->bodyKind() == u"form" && editor()->contentShown(); },
                         waitMs);
    }
    /// Types `text` into the input named `name`, as a person would after clicking it.
    bool type(QmlHarness& harness, const QString& name, const QString& text)
    {
        // An input that is hidden or missing makes this false, so a test stops at the field it
        // could not reach.
        QQuickItem* input = harness.findVisibleInWindow(name);
        if (!input || !harness.tapItem(input))
            return false;
        // Key events go to the item that has active focus, so focus is forced and does not depend
        // on how the tap was handled.
        input->forceActiveFocus();
        // Everything in the field is selected first, so the text that follows replaces the old
        // value rather than adding to it.
        QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
        // The text must be Latin-1, as toLatin1() gives 0 for any other character. A true result
        // means that the keys were sent; callers wait for the session to show the value.
        for (const QChar c : text)
            QTest::keyClick(harness.window(), c.toLatin1());
        return true;
    }
    static testing::ScreenCheckRules rules(const QString& name)
    {
        // The browser's own buttons lie under the modal dialog's shade, which takes their presses.
        return testing::ScreenCheckRules{
            name, {}, {QStringLiteral("asset-control-close"), QStringLiteral("asset-control-more")}};
    }

private slots:
    void initTestCase()
    {
        // The types have to be registered before any QML that uses them is loaded, so this comes
        // once, ahead of all tests.
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
    }
    void init() { m_rig->reset(); }
    // Qt Test calls this even when a failed check left the test early, so no tab is carried over
    // into the next one.
    void cleanup() { m_tab.reset(); }

    void anEditTypedAndSavedThroughTheDialog()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(open(harness));
        AssetControlWorkspace* ws = m_tab->workspace();
        const QString id = ws->page()->items.first().id;
        // The spy is connected before anything is edited, so a message sent during the save cannot
        // be missed.
        QSignalSpy messages(m_tab.get(), &AssetControlTabItem::messageShown);

        // An id opens that asset for editing, while an empty string, as in the next test, opens
        // the form for a new one.
        m_tab->requestEditor(id);
        QVERIFY(formShown());
        QObject* popup = harness.openedPopup(QStringLiteral("asset-editor-dialog"));
        QVERIFY(popup);
        QVERIFY(harness.waitForFrame());
        const QStringList texts = QmlHarness::shownTexts(popup);
        QVERIFY2(texts.contains(QStringLiteral("Edit asset")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Asset identification")));
        QVERIFY(texts.contains(QStringLiteral("Allocation")));
        QVERIFY(texts.contains(QStringLiteral("Save changes")));
        QQuickItem* save = harness.findVisibleInWindow(QStringLiteral("asset-editor-save"));
        // Nothing has been changed yet, so the button must start disabled. The pointer is kept to
        // watch the same button become enabled after typing.
        QVERIFY(save && !save->isEnabled());

        QVERIFY(type(harness, QStringLiteral("asset-editor-name"), QStringLiteral("Loader on the dialog")));
        // The typed name has to reach the session first; the button's state is then waited for
        // separately.
        QVERIFY(waitUntil([&] { return editor()->name() == u"Loader on the dialog"; }, waitMs));
        QVERIFY(waitUntil([&] { return save->isEnabled(); }, waitMs));

        // The pointer leaves the field it typed in, so no hover colours the check.
        QTest::mouseMove(harness.window(), QPoint(2, 2));
        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-editor"));
        const QStringList found =
            themes.sweep(harness, rules(QStringLiteral("Asset editor")), QStringLiteral("asset-editor"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QVERIFY(harness.tap(QStringLiteral("asset-editor-save")));
        QVERIFY(waitUntil([&] { return !messages.isEmpty(); }, waitMs));
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Asset updated."));
        // Closing has two halves, the popup that hides and the session that ends, and either one
        // alone would leave the dialog half open.
        QVERIFY(waitUntil([&] { return !popup->property("visible").toBool() && !editor(); }, waitMs));
        // The detail beside the list must show the new name too, which proves that the save
        // reached the workspace and not just the message bar.
        QVERIFY(waitUntil([&] { return ws->detail() && ws->detail()->item.name == u"Loader on the dialog"; }, waitMs));
        // Checked last so that it covers problems gathered over the whole test, including those
        // from closing the dialog.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void aNewAssetShowsTheFormsMessages()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(open(harness));
        m_tab->requestEditor(QString());
        QVERIFY(formShown());
        QObject* popup = harness.openedPopup(QStringLiteral("asset-editor-dialog"));
        QVERIFY(popup);
        QVERIFY(harness.waitForFrame());
        QStringList texts = QmlHarness::shownTexts(popup);
        QVERIFY2(texts.contains(QStringLiteral("New asset")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Add an asset to your fleet")));
        QVERIFY(texts.contains(QStringLiteral("Create asset")));
        QVERIFY(texts.contains(QStringLiteral("Uncategorised")));

        // Nothing typed and no site: the save shows why, under each input, and sends nothing.
        const int creates = m_rig->requests(QStringLiteral("/native-asset-control/create/"));
        // The button can be pressed on an empty form, unlike in an edit without changes, and the
        // press is what brings up the messages.
        QVERIFY(harness.tap(QStringLiteral("asset-editor-save")));
        QVERIFY(waitUntil([&] { return !editor()->siteMessage().isEmpty(); }, waitMs));
        QVERIFY(harness.waitForFrame());
        texts = QmlHarness::shownTexts(popup);
        // One message stands under both the reference and the name, because either of them would
        // satisfy it; hence the count of 2.
        QCOMPARE(texts.count(QStringLiteral("Enter an asset reference or name.")), 2);
        QVERIFY(texts.contains(QStringLiteral("Choose a site for the new asset.")));
        // Compared with the count taken before the press, so earlier requests do not matter and a
        // single create request would fail the test.
        QCOMPARE(m_rig->requests(QStringLiteral("/native-asset-control/create/")), creates);

        // The pointer leaves the save button it pressed, so no hover colours the check.
        QTest::mouseMove(harness.window(), QPoint(2, 2));
        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-editor-create"));
        const QStringList found =
            themes.sweep(harness, rules(QStringLiteral("New asset editor")), QStringLiteral("asset-editor-create"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void categoriesChosenInThePicker()
    {
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(open(harness));
        const QString id = m_tab->workspace()->page()->items.first().id;
        m_tab->requestEditor(id);
        QVERIFY(formShown());
        QVERIFY(harness.openedPopup(QStringLiteral("asset-editor-dialog")));
        // The asset may already have categories, so the number is noted and later compared as a
        // difference.
        const qsizetype before = editor()->categoryChips().size();
        QVERIFY(harness.tap(QStringLiteral("asset-editor-categories")));
        QObject* picker = harness.openedPopup(QStringLiteral("asset-editor-picker"));
        QVERIFY(picker);
        QVERIFY(harness.waitForFrame());
        QVERIFY(QmlHarness::shownTexts(picker).contains(QStringLiteral("Choose up to 100 categories.")));

        // A search that matches nothing says so; cleared, an unticked category is ticked.
        QVERIFY(type(harness, QStringLiteral("asset-editor-picker-search"), QStringLiteral("zzzz")));
        QVERIFY(waitUntil([&] { return editor()->pickerRows().isEmpty(); }, waitMs));
        QVERIFY(harness.waitForFrame());
        QVERIFY(QmlHarness::shownTexts(picker).contains(QStringLiteral("No categories found.")));
        // The search is cleared through the session instead of by keys, after which the rows are
        // listed again.
        editor()->setPickerSearch(QString());
        QString unticked;
        // Takes the first row without a tick and leaves the others alone; tapping a ticked row
        // would remove a category instead of adding one.
        for (const QVariant& row : editor()->pickerRows())
            if (unticked.isEmpty() && !row.toMap().value(QStringLiteral("ticked")).toBool())
                unticked = row.toMap().value(QStringLiteral("id")).toString();
        QVERIFY(!unticked.isEmpty());
        QVERIFY(harness.waitForFrame());
        // Each row's object name ends in its category id, which is how the tap finds the right
        // one.
        QVERIFY(harness.tap(QStringLiteral("asset-editor-picker-") + unticked));
        // A tick is held in the picker's own selection at first. The chips on the form are
        // compared only after the apply button has closed the picker.
        QVERIFY(waitUntil([&] { return editor()->pickerSelection().contains(unticked); }, waitMs));
        QVERIFY(harness.tap(QStringLiteral("asset-editor-picker-apply")));
        QVERIFY(waitUntil([&] { return !editor()->pickerOpen(); }, waitMs));
        QCOMPARE(editor()->categoryChips().size(), before + 1);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-editor-category-") + unticked));
        // A changed category alone is enough to allow saving; no text field was touched.
        QVERIFY(editor()->saveEnabled());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void cancelAsksBeforeItDropsADraft()
    {
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(open(harness));
        const QString id = m_tab->workspace()->page()->items.first().id;
        m_tab->requestEditor(id);
        QVERIFY(formShown());
        QVERIFY(harness.openedPopup(QStringLiteral("asset-editor-dialog")));
        QVERIFY(type(harness, QStringLiteral("asset-editor-reference"), QStringLiteral("EX-DRAFT")));
        // The draft must count as changed before Cancel is pressed, since the question is about
        // unsaved changes.
        QVERIFY(waitUntil([&] { return editor()->dirty(); }, waitMs));
        QVERIFY(harness.tap(QStringLiteral("asset-editor-cancel")));
        QObject* question = harness.openedPopup(QStringLiteral("asset-editor-discard"));
        QVERIFY(question);
        QVERIFY(QmlHarness::shownTexts(question).contains(QStringLiteral("Discard unsaved changes?")));
        QVERIFY(harness.tap(QStringLiteral("asset-editor-keep-editing")));
        QVERIFY(waitUntil([&] { return !editor()->discardOpen(); }, waitMs));
        // Going back to the form must leave the typed reference as it was.
        QCOMPARE(editor()->reference(), QStringLiteral("EX-DRAFT"));
        // Cancel is pressed again to show that the first answer was not remembered: the question
        // returns, and this time the draft is dropped.
        QVERIFY(harness.tap(QStringLiteral("asset-editor-cancel")));
        QVERIFY(harness.openedPopup(QStringLiteral("asset-editor-discard")));
        QVERIFY(harness.tap(QStringLiteral("asset-editor-discard-yes")));
        QVERIFY(waitUntil([&] { return !editor(); }, waitMs));
        // The workspace keeps its own flag for an open dialog, and it has to be cleared along with
        // the session.
        QVERIFY(!m_tab->workspace()->dialogOpen());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::TestAssetEditorScreen);
#include "test_asset_editor_screen.moc"
