/*
 * Counts generations in a state block that the owner and its tokens share, so a token can still
 * tell that it is stale after the owner has gone.
 */
#include "core/generation.h"

namespace vantorel {

struct GenerationState
{
    quint64 value = 0;
    bool closed = false;
};

Generation::Token::Token(std::shared_ptr<const GenerationState> state, quint64 value)
    : m_state(std::move(state))
    , m_value(value)
{ }

bool Generation::Token::isCurrent() const
{
    return m_state && !m_state->closed && m_state->value == m_value;
}

Generation::Generation()
    : m_state(std::make_shared<GenerationState>())
{ }

Generation::~Generation()
{
    close();
}

Generation::Token Generation::current() const
{
    return Token(m_state, m_state->value);
}

Generation::Token Generation::next()
{
    invalidate();
    return current();
}

void Generation::invalidate()
{
    ++m_state->value;
}

void Generation::close()
{
    m_state->closed = true;
}

bool Generation::isClosed() const
{
    return m_state->closed;
}

quint64 Generation::value() const
{
    return m_state->value;
}

bool Generation::isCurrent(const Token& token) const
{
    // The pointer check turns away tokens of another Generation, even one whose number happens to
    // be equal.
    return token.m_state == m_state && token.isCurrent();
}

} // namespace vantorel
