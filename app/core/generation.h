#pragma once

#include <QtGlobal>

#include <memory>

namespace vantorel {

struct GenerationState;

/// A generation counter for long-lived asynchronous work: take a token before the first wait,
/// and after every wait drop the result unless the token is still current (no newer load,
/// reset or close happened meanwhile). Tokens stay safe to check after the owner is gone.
class Generation
{
public:
    /// A snapshot of one generation; a default-made token is never current.
    class Token
    {
    public:
        Token() = default;
        bool isCurrent() const;
        quint64 value() const { return m_value; }

    private:
        friend class Generation;
        Token(std::shared_ptr<const GenerationState> state, quint64 value);

        std::shared_ptr<const GenerationState> m_state;
        quint64 m_value = 0;
    };

    Generation();
    /// Closes: tokens outliving the owner are no longer current.
    ~Generation();

    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    /// A token of the present generation.
    Token current() const;
    /// Starts a new generation (earlier tokens stop being current) and returns its token.
    Token next();
    /// Starts a new generation without taking a token (a reset).
    void invalidate();
    /// No token, earlier or later, is current after this.
    void close();
    bool isClosed() const;
    quint64 value() const;
    bool isCurrent(const Token& token) const;

private:
    std::shared_ptr<GenerationState> m_state;
};

} // namespace vantorel
