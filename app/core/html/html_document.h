#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>

struct GumboInternalNode;

namespace vantorel {

class HtmlSelector;

namespace html_detail {
struct ParsedDocument;
struct SelectorParts;
} // namespace html_detail

/// One element of a parsed HtmlDocument. A cheap handle that keeps its document alive; a
/// default-constructed handle is the null element (every query on it answers empty).
class HtmlElement
{
public:
    HtmlElement() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !isNull(); }

    /// The tag name in lower case ("select", "a"); empty for the null element.
    QString tagName() const;
    /// The attribute's value, or none when the element does not carry it. Names are matched
    /// in lower case, as the parser stores them.
    std::optional<QString> attribute(QStringView name) const;
    bool hasAttribute(QStringView name) const;
    /// The attribute's value, or the empty text when it is missing.
    QString attributeOr(QStringView name, const QString& fallback = {}) const;
    /// The names in the "class" attribute, in attribute order.
    QStringList classes() const;
    bool hasClass(QStringView name) const;

    /// Every text node below the element, concatenated in document order (comments left out).
    QString textContent() const;
    /// textContent() without the text of the descendants that match `skipped` (icons, badges).
    QString textContentExcept(const HtmlSelector& skipped) const;
    /// textContentExcept() with a line feed for every "br", as the text breaks on screen.
    QString textLinesExcept(const HtmlSelector& skipped) const;
    /// textContent() with each run of white space replaced by one space, then trimmed.
    QString text() const;

    /// The parent element, or the null element at the root.
    HtmlElement parent() const;
    /// The child elements in document order.
    QList<HtmlElement> children() const;

    /// Descendant elements (not the element itself) that match, in document order.
    QList<HtmlElement> select(const HtmlSelector& selector) const;
    /// Parses `selector` (std::invalid_argument when it is malformed) and selects with it.
    QList<HtmlElement> select(QStringView selector) const;
    /// The first of select(), or the null element.
    HtmlElement selectFirst(const HtmlSelector& selector) const;
    HtmlElement selectFirst(QStringView selector) const;
    bool matches(const HtmlSelector& selector) const;

    bool operator==(const HtmlElement& other) const { return m_node == other.m_node; }
    bool operator!=(const HtmlElement& other) const { return m_node != other.m_node; }

private:
    friend class HtmlDocument;
    friend class HtmlSelector;

    HtmlElement(std::shared_ptr<const html_detail::ParsedDocument> document, const GumboInternalNode* node)
        : m_document(std::move(document))
        , m_node(node)
    { }

    std::shared_ptr<const html_detail::ParsedDocument> m_document;
    const GumboInternalNode* m_node = nullptr;
};

/// A CSS selector list of the small form our pages need: type selectors and "*", "#id",
/// ".class", "[attr]" and "[attr=value]" (value bare or quoted) in compound selectors,
/// joined by the descendant (white space) and child (">") combinators, in comma lists.
class HtmlSelector
{
public:
    /// Throws std::invalid_argument for anything outside that form.
    explicit HtmlSelector(QStringView text);
    ~HtmlSelector();
    HtmlSelector(const HtmlSelector& other);
    HtmlSelector& operator=(const HtmlSelector& other);
    HtmlSelector(HtmlSelector&&) noexcept;
    HtmlSelector& operator=(HtmlSelector&&) noexcept;

    bool matches(const HtmlElement& element) const;

private:
    std::unique_ptr<html_detail::SelectorParts> m_parsed;
};

/// A page too large or too tangled to parse in bounded time and memory; no page we read is.
class HtmlRefused : public std::runtime_error
{
public:
    HtmlRefused()
        : std::runtime_error("The page is too large or too deeply nested to read.")
    { }
};

/// An HTML page parsed as browsers parse it (gumbo, the HTML5 algorithm), answering the
/// element, attribute, text and selector queries of the page readers.
class HtmlDocument
{
public:
    /// Throws HtmlRefused for a page of more than 4 MiB of UTF-8 or one whose nesting would make
    /// the parse take seconds.
    explicit HtmlDocument(const QString& html);

    /// The root element ("html"; the parser always makes one).
    HtmlElement documentElement() const;
    /// The first element in document order whose "id" attribute equals `id`.
    HtmlElement elementById(QStringView id) const;
    /// Every element of the document that matches, in document order.
    QList<HtmlElement> select(const HtmlSelector& selector) const;
    QList<HtmlElement> select(QStringView selector) const;
    HtmlElement selectFirst(const HtmlSelector& selector) const;
    HtmlElement selectFirst(QStringView selector) const;

    /// `text` with each run of white space replaced by one space, then trimmed.
    static QString collapseWhitespace(QStringView text);

private:
    HtmlElement documentNode() const;

    std::shared_ptr<const html_detail::ParsedDocument> m_document;
};

} // namespace vantorel
