#pragma once

#include <QString>

// What one way of capturing showed of the protected probe panel. `hidden` and `visible` are
// conclusive; `inconclusive` carries the reason the capture could not tell.
class CaptureOutcome {
public:
    enum class Kind { inconclusive, hidden, visible };

    static CaptureOutcome inconclusive(const QString &reason)
    {
        return CaptureOutcome(Kind::inconclusive, reason);
    }
    static CaptureOutcome hidden() { return CaptureOutcome(Kind::hidden, {}); }
    static CaptureOutcome visible() { return CaptureOutcome(Kind::visible, {}); }

    Kind kind() const { return m_kind; }
    // Empty unless inconclusive.
    const QString &reason() const { return m_reason; }
    bool isConclusive() const { return m_kind != Kind::inconclusive; }

    friend bool operator==(const CaptureOutcome &, const CaptureOutcome &) = default;

private:
    CaptureOutcome(Kind kind, const QString &reason)
        : m_kind(kind)
        , m_reason(reason)
    { }

    Kind m_kind;
    QString m_reason;
};
