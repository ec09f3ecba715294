#include "core/generation.h"

namespace vantorel {

struct GenerationState
{
    quint64 value = 0;
    bool closed = false;
};

Generation::Token::Token(std::shared_ptr<const GenerationState> state, quint64 value)
    : state_(std::move(state))
    , value_(value)
{
}

bool Generation::Token::isCurrent() const
{
    return state_ && !state_->closed && state_->value == value_;
}

Generation::Generation()
    : state_(std::make_shared<GenerationState>())
{
}

Generation::~Generation()
{
    close();
}

Generation::Token Generation::current() const
{
    return Token(state_, state_->value);
}

Generation::Token Generation::next()
{
    invalidate();
    return current();
}

void Generation::invalidate()
{
    ++state_->value;
}

void Generation::close()
{
    state_->closed = true;
}

bool Generation::isClosed() const
{
    return state_->closed;
}

quint64 Generation::value() const
{
    return state_->value;
}

bool Generation::isCurrent(const Token& token) const
{
    return token.state_ == state_ && token.isCurrent();
}

} // namespace vantorel
