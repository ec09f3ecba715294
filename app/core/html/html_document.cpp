/*
 * Parses HTML into a read-only tree and answers CSS-like selector queries on it. The source
 * becomes UTF-8, gumbo builds the tree through an allocator that can abandon the parse, and the
 * result sits in one shared object that element handles keep alive. Selectors are parsed on their
 * own into alternatives of compounds, then tested against one node at a time, from the rightmost
 * compound up through the ancestors. Searches walk the tree in document order with an explicit
 * stack and give each element to that test. Input that is too large or too costly throws
 * HtmlRefused; an unsupported selector throws std::invalid_argument.
 */
#include "core/html/html_document.h"

#include <functional>

#include <gumbo.h>

#include <QByteArray>
#include <QRegularExpression>

#include <csetjmp>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace vantorel {

namespace html_detail {

namespace {

// Twice the largest page any reader is allowed to fetch; the live map's pages are far smaller.
constexpr qsizetype maxSourceBytes = 4 * 1024 * 1024;

// The parser walks its stack of open elements for most tags, so its work grows with the sum of
// the nodes' depths. Real pages stay far below this; hostile nesting and misnested formatting
// tags reach it within a fraction of a second instead of running for minutes.
constexpr quint64 maxDepthSum = quint64(1) << 26;

/// The parser's allocator: every block is listed, so that a parse given up half-way can free
/// all it made, and node-sized blocks remember their depth in the tree.
struct ParserArena
{
    // Sits directly in front of the memory handed out. Its alignment pads the header, so that the
    // bytes after it suit any ordinary type.
    struct alignas(std::max_align_t) Block
    {
        Block* previous;
        Block* next;
    };

    // Valid only while parseOrGiveUp() is on the stack, so allocate() must not run after that
    // returns. deallocate() never jumps and may run later.
    std::jmp_buf escape;
    Block* blocks = nullptr;
    // Keyed by block address; 0 stands for a node that measure() has not reached yet.
    std::unordered_map<const void*, quint32> nodeDepths;
    const GumboNode* unmeasured = nullptr;
    // Only grows: freeing a node doesn't take its depth back, so nodes made and dropped still
    // count as work.
    quint64 depthSum = 0;

    // Called before the next node is made: by then the previous one has been placed.
    void measure()
    {
        if (!unmeasured)
            return;
        const GumboNode* node = unmeasured;
        unmeasured = nullptr;
        // A block of a node's size can also be text: only a parent that is itself one of our
        // node-sized blocks is trusted.
        quint32 depth = 1;
        if (const auto parent = nodeDepths.find(node->parent); node->parent && parent != nodeDepths.end())
            depth = parent->second + 1;
        nodeDepths.find(node)->second = depth;
        // A single chain of nested nodes crosses the limit at its 11,585th, as 1 + 2 + ... +
        // 11,585 is 67,111,905 and the limit is 67,108,864.
        depthSum += depth;
        if (depthSum > maxDepthSum)
            std::longjmp(escape, 1);
    }

    // Turns a failed insertion into false, since an exception must not unwind through the C
    // parser's frames; allocate() then leaves by longjmp.
    bool remember(const void* node) noexcept
    {
        try {
            nodeDepths.emplace(node, 0);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    static void* allocate(void* userdata, size_t size)
    {
        auto* arena = static_cast<ParserArena*>(userdata);
        const bool node = size == sizeof(GumboNode);
        if (node)
            arena->measure();
        // Zeroed memory gives a node that was never placed a null parent, which measure() counts
        // as depth 1.
        auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block) + size));
        if (!block)
            std::longjmp(arena->escape, 1);
        block->previous = nullptr;
        block->next = arena->blocks;
        if (arena->blocks)
            arena->blocks->previous = block;
        // Linked before remember() can fail, so that freeAll() also finds this block after a jump.
        arena->blocks = block;
        void* data = block + 1;
        if (node) {
            if (!arena->remember(data))
                std::longjmp(arena->escape, 1);
            arena->unmeasured = static_cast<const GumboNode*>(data);
        }
        return data;
    }

    static void deallocate(void* userdata, void* data)
    {
        if (!data)
            return;
        auto* arena = static_cast<ParserArena*>(userdata);
        // Otherwise the next measure() would read a freed block.
        if (arena->unmeasured == data)
            arena->unmeasured = nullptr;
        // The address may be handed out again, and emplace() would then keep the old entry. For
        // blocks that aren't nodes this does nothing.
        arena->nodeDepths.erase(data);
        Block* block = static_cast<Block*>(data) - 1;
        if (block->previous)
            block->previous->next = block->next;
        else
            arena->blocks = block->next;
        if (block->next)
            block->next->previous = block->previous;
        std::free(block);
    }

    void freeAll()
    {
        while (blocks) {
            Block* next = blocks->next;
            std::free(blocks);
            blocks = next;
        }
        nodeDepths.clear();
        unmeasured = nullptr;
    }
};

// No object with a destructor lives between setjmp and a longjmp out of the parser.
GumboOutput* parseOrGiveUp(ParserArena* arena, const GumboOptions* options, const QByteArray& source)
{
    // setjmp returns 0 on the first pass and 1 when the arena jumps back. The half-built tree is
    // then still listed in the arena, and the caller has to free it.
    if (setjmp(arena->escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(options, source.constData(), static_cast<size_t>(source.size()));
}

} // namespace

/// Owns the parser's output; every HtmlElement of the document shares it.
struct ParsedDocument
{
    explicit ParsedDocument(const QString& html)
        : source(html.toUtf8())
    {
        // Counts UTF-8 bytes, not characters: 1.5 million characters of three bytes each make
        // 4,500,000 bytes and are refused, while exactly 4,194,304 bytes still pass.
        if (source.size() > maxSourceBytes)
            throw HtmlRefused();
        options.allocator = &ParserArena::allocate;
        options.deallocator = &ParserArena::deallocate;
        options.userdata = &arena;
        // Recorded errors each copy the stack of open elements; nothing reads them.
        options.max_errors = 0;
        output = parseOrGiveUp(&arena, &options, source);
        // The destructor doesn't run when a constructor throws, so the blocks must be freed here.
        if (!output) {
            arena.freeAll();
            throw HtmlRefused();
        }
        // Only the parse is bounded; the finished tree needs no more bookkeeping.
        arena.nodeDepths = {};
        arena.unmeasured = nullptr;
    }

    ~ParsedDocument()
    {
        // Gumbo frees the tree through deallocate(), which unlinks each block, so freeAll() takes
        // only what is left on the list and nothing is freed twice.
        gumbo_destroy_output(&options, output);
        arena.freeAll();
    }

    // options.userdata points at this object's own arena, so a copy would free its blocks through
    // the wrong one.
    ParsedDocument(const ParsedDocument&) = delete;
    ParsedDocument& operator=(const ParsedDocument&) = delete;

    // The output points into the source buffer, so it lives as long as the output.
    QByteArray source;
    ParserArena arena;
    GumboOptions options = kGumboDefaultOptions;
    GumboOutput* output = nullptr;
};

} // namespace html_detail

namespace {

// Template nodes use the same v.element fields, so they count as elements and searches go into
// their contents.
bool isElement(const GumboNode* node)
{
    return node && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

// Null for a null node and for kinds that hold no children, such as text and comments.
const GumboVector* childNodes(const GumboNode* node)
{
    if (isElement(node))
        return &node->v.element.children;
    if (node && node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    return nullptr;
}

QString tagNameOf(const GumboNode* node)
{
    if (!isElement(node))
        return {};
    const GumboElement& element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    // Works on a copy, because gumbo trims the piece in place: "<My-Widget id=a>" shrinks to
    // "My-Widget", which is then lower-cased to "my-widget".
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length)).toLower();
}

const GumboAttribute* attributeOf(const GumboNode* node, QStringView name)
{
    if (!isElement(node))
        return nullptr;
    const QByteArray key = name.toString().toLower().toUtf8();
    return gumbo_get_attribute(&node->v.element.attributes, key.constData());
}

const GumboNode* parentElementOf(const GumboNode* node)
{
    if (!node)
        return nullptr;
    const GumboNode* parent = node->parent;
    // The document node isn't an element, so climbing ends at the root element.
    return isElement(parent) ? parent : nullptr;
}

/// Pre-order walk of the elements below `root` (not `root` itself), without recursion so
/// that deeply nested hostile pages cannot exhaust the stack.
template <typename Visit>
void forEachDescendant(const GumboNode* root, Visit visit)
{
    std::vector<const GumboNode*> stack;
    auto pushChildren = [&stack](const GumboNode* node) {
        const GumboVector* children = childNodes(node);
        if (!children)
            return;
        // Pushed last to first, so that the first child is popped first and the walk runs in
        // document order.
        for (unsigned int i = children->length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    };
    pushChildren(root);
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (!isElement(node))
            continue;
        // False from the visitor ends the entire walk, not just this subtree.
        if (!visit(node))
            return;
        pushChildren(node);
    }
}

// `skip` leaves out the subtree of every element below the root that it names; `breaks` reads a
// "br" as a line feed.
QString textContentOf(const GumboNode* root, const std::function<bool(const GumboNode*)>& skip = {},
                      bool breaks = false)
{
    QByteArray utf8;
    // The root must not be null, as its type is read at once; the callers check for that.
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            utf8.append(node->v.text.text);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
        case GUMBO_NODE_DOCUMENT: {
            // The root is never tested, so a skip selector that also names the element being read
            // doesn't empty its text.
            if (skip && node != root && skip(node))
                break;
            // With `breaks`, "a<br>b" gives "a", a line feed and "b"; without it, "ab".
            if (breaks && node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_BR)
                utf8.append('\n');
            const GumboVector* children = childNodes(node);
            for (unsigned int i = children->length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            break;
        }
        case GUMBO_NODE_COMMENT:
            break;
        }
    }
    return QString::fromUtf8(utf8);
}

QStringList classNamesOf(const GumboNode* node)
{
    const GumboAttribute* attribute = attributeOf(node, u"class");
    if (!attribute)
        return {};
    // Compiled once: class tests run for every element a selector or a reader looks at.
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n\\f\\r]+"));
    // " nav  active" gives "nav" and "active"; SkipEmptyParts drops the empty piece before the
    // leading space.
    return QString::fromUtf8(attribute->value).split(separators, Qt::SkipEmptyParts);
}

} // namespace

// ---- selectors ------------------------------------------------------------------------

namespace html_detail {

// A parsed selector. "div > p.note a, h1" becomes two alternatives: the first has the compounds
// div, p.note and a with the combinators '>' and ' ', the second has h1 alone. An element matches
// when one alternative does.
struct SelectorParts
{
    struct AttributeTest
    {
        QString name;
        // Unset means that the attribute only has to be present, whatever its value.
        std::optional<QString> value;
    };

    struct Compound
    {
        QString tag; // empty: any element
        QString id;
        QStringList classes;
        QList<AttributeTest> attributes;
    };

    struct Complex
    {
        QList<Compound> compounds;
        // combinators[i] joins compounds[i] and compounds[i + 1]: ' ' descendant, '>' child.
        QList<QChar> combinators;
    };

    QList<Complex> alternatives;

    static bool matchesCompound(const Compound& compound, const GumboNode* node)
    {
        // Both sides are already lower case, so a plain comparison will do. Ids, classes and
        // attribute values are compared with case.
        if (!compound.tag.isEmpty() && tagNameOf(node) != compound.tag)
            return false;
        if (!compound.id.isEmpty()) {
            const GumboAttribute* id = attributeOf(node, u"id");
            if (!id || QString::fromUtf8(id->value) != compound.id)
                return false;
        }
        if (!compound.classes.isEmpty()) {
            const QStringList names = classNamesOf(node);
            for (const QString& name : compound.classes) {
                if (!names.contains(name))
                    return false;
            }
        }
        for (const AttributeTest& test : compound.attributes) {
            const GumboAttribute* attribute = attributeOf(node, test.name);
            if (!attribute)
                return false;
            if (test.value && QString::fromUtf8(attribute->value) != *test.value)
                return false;
        }
        return true;
    }

    // Tests compounds[index] on `node` and the compounds before it on its ancestors. `index` must
    // be a valid position, and there must be one combinator fewer than compounds.
    static bool matchesFrom(const Complex& complex, qsizetype index, const GumboNode* node)
    {
        if (!matchesCompound(complex.compounds[index], node))
            return false;
        if (index == 0)
            return true;
        const QChar combinator = complex.combinators[index - 1];
        const GumboNode* ancestor = parentElementOf(node);
        if (combinator == u'>')
            return ancestor && matchesFrom(complex, index - 1, ancestor);
        // Tries each ancestor rather than just the nearest match. For "div > p a" with an a inside
        // a p, inside another p, inside a div, the inner p fails because its parent isn't the div,
        // and the outer p succeeds.
        for (; ancestor; ancestor = parentElementOf(ancestor)) {
            if (matchesFrom(complex, index - 1, ancestor))
                return true;
        }
        return false;
    }

    bool matches(const GumboNode* node) const
    {
        if (!isElement(node))
            return false;
        for (const Complex& complex : alternatives) {
            // Starts at the last compound, since that is the one describing the element itself.
            if (matchesFrom(complex, complex.compounds.size() - 1, node))
                return true;
        }
        return false;
    }
};

} // namespace html_detail

namespace {

// Reads a selector from left to right in one pass, with m_pos as the only state that changes. The
// position is never reset, so each parser serves for one parse() call, and the text viewed must
// outlive it.
class SelectorParser
{
public:
    explicit SelectorParser(QStringView text)
        : m_text(text)
    { }

    html_detail::SelectorParts* parse();

private:
    using Parsed = html_detail::SelectorParts;

    [[noreturn]] void fail() const
    {
        throw std::invalid_argument("Unsupported CSS selector: " + m_text.toString().toStdString());
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The null QChar given at the end equals none of the characters tested for, so callers can
    // compare without checking atEnd() first.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    // Works on UTF-16 units, so a character outside the basic plane passes as two name characters.
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() > 0x7f; }

    bool skipSpaces()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r' || peek() == u'\f'))
            ++m_pos;
        return m_pos > start;
    }

    QString name()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isNameChar(peek()))
            ++m_pos;
        if (m_pos == start)
            fail();
        return m_text.mid(start, m_pos - start).toString();
    }

    QString attributeValue()
    {
        const QChar quote = peek();
        // Unquoted values must be plain names, so a value with a slash or a space needs quotes. A
        // quoted value runs to the next quote of the same kind, and a backslash has no special
        // meaning in it.
        if (quote != u'"' && quote != u'\'')
            return name();
        ++m_pos;
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != quote)
            ++m_pos;
        if (atEnd())
            fail();
        QString value = m_text.mid(start, m_pos - start).toString();
        ++m_pos;
        return value;
    }

    Parsed::Compound compound()
    {
        Parsed::Compound result;
        bool any = false;
        // "*" leaves the tag empty, which matchesCompound() takes as any element.
        if (peek() == u'*') {
            ++m_pos;
            any = true;
        } else if (!atEnd() && isNameChar(peek())) {
            result.tag = name().toLower();
            any = true;
        }
        for (;;) {
            const QChar c = peek();
            if (c == u'#') {
                ++m_pos;
                result.id = name();
            } else if (c == u'.') {
                ++m_pos;
                result.classes.append(name());
            } else if (c == u'[') {
                ++m_pos;
                skipSpaces();
                Parsed::AttributeTest test{name().toLower(), std::nullopt};
                skipSpaces();
                // Only "=" is known. For [class~=x] the next character is "~", so the value is not
                // read and the test for "]" fails.
                if (peek() == u'=') {
                    ++m_pos;
                    skipSpaces();
                    test.value = attributeValue();
                    skipSpaces();
                }
                if (peek() != u']')
                    fail();
                ++m_pos;
                result.attributes.append(test);
            } else {
                // Leaves the character that starts no further part to parse(), which decides
                // whether it is a combinator, a comma or an error.
                break;
            }
            any = true;
        }
        // Refuses a missing compound, as in "a > > b", "a," or a blank selector.
        if (!any)
            fail();
        return result;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

html_detail::SelectorParts* SelectorParser::parse()
{
    auto parsed = std::make_unique<html_detail::SelectorParts>();
    skipSpaces();
    Parsed::Complex complex;
    complex.compounds.append(compound());
    while (true) {
        // Spaces count as a combinator only if neither the end, a comma nor ">" follows, so "a >
        // b" and "a>b" parse alike and trailing spaces are ignored.
        const bool spaced = skipSpaces();
        if (atEnd()) {
            parsed->alternatives.append(complex);
            break;
        }
        const QChar c = peek();
        if (c == u',') {
            ++m_pos;
            skipSpaces();
            parsed->alternatives.append(complex);
            // A comma starts a fresh chain, so that no compounds or combinators carry over from
            // the alternative just stored.
            complex = {};
            complex.compounds.append(compound());
            continue;
        }
        if (c == u'>') {
            ++m_pos;
            skipSpaces();
            complex.combinators.append(u'>');
        } else if (spaced) {
            complex.combinators.append(u' ');
        } else {
            // Reached when two compounds touch with nothing between them, as in "div*".
            fail();
        }
        // Each combinator gets exactly one compound after it, which keeps the two lists in the
        // step that matchesFrom() relies on.
        complex.compounds.append(compound());
    }
    // Ownership passes to the HtmlSelector being built. Until here the unique_ptr frees the parts
    // if a syntax error throws.
    return parsed.release();
}

} // namespace

HtmlSelector::HtmlSelector(QStringView text)
    : m_parsed(SelectorParser(text).parse())
{ }

// Defaulted here, where SelectorParts is a complete type and can be deleted.
HtmlSelector::~HtmlSelector() = default;

// Copies the parts themselves, so that two selectors never share them.
HtmlSelector::HtmlSelector(const HtmlSelector& other)
    : m_parsed(std::make_unique<html_detail::SelectorParts>(*other.m_parsed))
{ }

HtmlSelector& HtmlSelector::operator=(const HtmlSelector& other)
{
    // The new parts are made before the old ones are let go, so a failed allocation leaves this
    // selector as it was.
    if (this != &other)
        m_parsed = std::make_unique<html_detail::SelectorParts>(*other.m_parsed);
    return *this;
}

// A moved-from selector has no parts left; assign to it before using it for matching again.
HtmlSelector::HtmlSelector(HtmlSelector&&) noexcept = default;
HtmlSelector& HtmlSelector::operator=(HtmlSelector&&) noexcept = default;

bool HtmlSelector::matches(const HtmlElement& element) const
{
    // An element without a node matches nothing, and neither does the document node.
    return m_parsed->matches(element.m_node);
}

// ---- elements -------------------------------------------------------------------------

QString HtmlElement::tagName() const
{
    return tagNameOf(m_node);
}

std::optional<QString> HtmlElement::attribute(QStringView name) const
{
    const GumboAttribute* attribute = attributeOf(m_node, name);
    if (!attribute)
        return std::nullopt;
    return QString::fromUtf8(attribute->value);
}

bool HtmlElement::hasAttribute(QStringView name) const
{
    return attributeOf(m_node, name) != nullptr;
}

QString HtmlElement::attributeOr(QStringView name, const QString& fallback) const
{
    return attribute(name).value_or(fallback);
}

QStringList HtmlElement::classes() const
{
    return classNamesOf(m_node);
}

bool HtmlElement::hasClass(QStringView name) const
{
    return classNamesOf(m_node).contains(name);
}

QString HtmlElement::textContent() const
{
    return m_node ? textContentOf(m_node) : QString();
}

QString HtmlElement::textContentExcept(const HtmlSelector& skipped) const
{
    if (!m_node)
        return {};
    return textContentOf(m_node, [&](const GumboNode* node) { return skipped.matches(HtmlElement(m_document, node)); });
}

QString HtmlElement::textLinesExcept(const HtmlSelector& skipped) const
{
    if (!m_node)
        return {};
    return textContentOf(
        m_node, [&](const GumboNode* node) { return skipped.matches(HtmlElement(m_document, node)); }, true);
}

QString HtmlElement::text() const
{
    return HtmlDocument::collapseWhitespace(textContent());
}

HtmlElement HtmlElement::parent() const
{
    const GumboNode* parent = parentElementOf(m_node);
    return parent ? HtmlElement(m_document, parent) : HtmlElement();
}

QList<HtmlElement> HtmlElement::children() const
{
    QList<HtmlElement> result;
    const GumboVector* nodes = childNodes(m_node);
    // The document node has child nodes but isn't an element, so it gives an empty list here,
    // although searches from it do work.
    if (!nodes || !isElement(m_node))
        return result;
    for (unsigned int i = 0; i < nodes->length; ++i) {
        const auto* child = static_cast<const GumboNode*>(nodes->data[i]);
        if (isElement(child))
            result.append(HtmlElement(m_document, child));
    }
    return result;
}

// The element itself is left out of the results. Ancestors above it still count for matching: on
// an element inside a div, "div p" finds each p below it, even if no div lies between them.
QList<HtmlElement> HtmlElement::select(const HtmlSelector& selector) const
{
    QList<HtmlElement> result;
    if (!m_node)
        return result;
    forEachDescendant(m_node, [&](const GumboNode* node) {
        if (selector.matches(HtmlElement(m_document, node)))
            result.append(HtmlElement(m_document, node));
        return true;
    });
    return result;
}

QList<HtmlElement> HtmlElement::select(QStringView selector) const
{
    // Parses the text on each call and throws std::invalid_argument if it is unsupported; keep an
    // HtmlSelector for repeated searches.
    return select(HtmlSelector(selector));
}

HtmlElement HtmlElement::selectFirst(const HtmlSelector& selector) const
{
    HtmlElement found;
    if (!m_node)
        return found;
    forEachDescendant(m_node, [&](const GumboNode* node) {
        if (!selector.matches(HtmlElement(m_document, node)))
            return true;
        found = HtmlElement(m_document, node);
        // Ends the walk at the first match in document order; with no match, `found` stays the
        // default-made element.
        return false;
    });
    return found;
}

HtmlElement HtmlElement::selectFirst(QStringView selector) const
{
    return selectFirst(HtmlSelector(selector));
}

bool HtmlElement::matches(const HtmlSelector& selector) const
{
    return selector.matches(*this);
}

// ---- document -------------------------------------------------------------------------

HtmlDocument::HtmlDocument(const QString& html)
    : m_document(std::make_shared<html_detail::ParsedDocument>(html))
{ }

HtmlElement HtmlDocument::documentElement() const
{
    // The handle shares ownership of the parsed tree, so it may outlive the HtmlDocument.
    return HtmlElement(m_document, m_document->output->root);
}

HtmlElement HtmlDocument::elementById(QStringView id) const
{
    HtmlElement found;
    const QByteArray wanted = id.toUtf8();
    forEachDescendant(m_document->output->document, [&](const GumboNode* node) {
        const GumboAttribute* attribute = attributeOf(node, u"id");
        // Compares UTF-8 bytes, so case matters. If several elements carry the id, the first in
        // document order is returned.
        if (!attribute || wanted != attribute->value)
            return true;
        found = HtmlElement(m_document, node);
        return false;
    });
    return found;
}

QList<HtmlElement> HtmlDocument::select(const HtmlSelector& selector) const
{
    return documentNode().select(selector);
}

QList<HtmlElement> HtmlDocument::select(QStringView selector) const
{
    return documentNode().select(selector);
}

HtmlElement HtmlDocument::selectFirst(const HtmlSelector& selector) const
{
    return documentNode().selectFirst(selector);
}

HtmlElement HtmlDocument::selectFirst(QStringView selector) const
{
    return documentNode().selectFirst(selector);
}

// Searches leave out the node they start from, so starting one level above the root element lets a
// selector find "html" too.
HtmlElement HtmlDocument::documentNode() const
{
    // The document node is not an element, but it is the common ancestor to search from.
    return HtmlElement(m_document, m_document->output->document);
}

QString HtmlDocument::collapseWhitespace(QStringView text)
{
    // Also trims both ends, and counts no-break spaces as whitespace, as QString::simplified()
    // does.
    return text.toString().simplified();
}

} // namespace vantorel
