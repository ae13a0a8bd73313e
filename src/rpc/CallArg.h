#pragma once

#include <QVariant>
#include <functional>

// One positional argument of a remote call: a value, or a reference to the caller's
// variable. For a reference the server's final value is written back into the variable
// after the call (converted to the variable's type).
class CallArg
{
public:
    CallArg(const QVariant& value) : m_value(value) {} // NOLINT: implicit by design
    CallArg(const QString& value) : m_value(value) {}  // NOLINT
    CallArg(const char* value) = delete;               // spell texts as QString

    template <typename T> static CallArg ref(T& variable)
    {
        CallArg arg{QVariant::fromValue(variable)};
        arg.m_writeBack = [&variable](const QVariant& v) { variable = v.value<T>(); };
        return arg;
    }
    static CallArg ref(QVariant& variable)
    {
        CallArg arg{variable};
        arg.m_writeBack = [&variable](const QVariant& v) { variable = v; };
        return arg;
    }

    const QVariant& value() const { return m_value; }
    bool isRef() const { return bool(m_writeBack); }
    void writeBack(const QVariant& v) const
    {
        if (m_writeBack)
            m_writeBack(v);
    }

private:
    QVariant m_value;
    std::function<void(const QVariant&)> m_writeBack;
};

// Spelling used by the callers: byRef(dtTrab), byVal(x)
template <typename T> inline CallArg byRef(T& variable)
{
    return CallArg::ref(variable);
}
inline CallArg byVal(const QVariant& value)
{
    return CallArg(value);
}
