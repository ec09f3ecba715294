/*
 * Owns a tab's screen and the scope item around it: setting a new screen deletes the previous one,
 * and the destructor deletes both.
 */
#include "webview/native_tab_content.h"

#include "desktop/native_tab_scopes.h"

namespace vantorel {

NativeTabContent::NativeTabContent(QObject* parent)
    : QObject(parent)
    , m_scopes(new NativeTabScopeItem())
{ }

NativeTabContent::~NativeTabContent()
{
    delete m_item.data();
    delete m_scopes;
}

void NativeTabContent::setItem(QQuickItem* item)
{
    // Setting the same item again must stop here, or it would be deleted below and then used.
    if (item == m_item)
        return;
    delete m_item.data();
    m_item = item;
    if (item)
        item->setParentItem(m_scopes);
    emit itemChanged();
}

} // namespace vantorel
