#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>

// A flag bit (or a value of an enumeration) with its name in the format.
struct NamedFlag {
    quint32 value;
    const char* name;
};

// The names of the flags set in `value`, in table order, then every set bit
// no name covers as "0x…", one each. Bits in `ignored` (a number packed into
// the flag word, such as an alignment) are neither named nor listed.
template <size_t N> QStringList flagNames(quint32 value, const NamedFlag (&flags)[N], quint32 ignored = 0)
{
    QStringList names;
    quint32 named = ignored;
    for (const NamedFlag& flag : flags) {
        named |= flag.value;
        if (value & flag.value)
            names << QString::fromLatin1(flag.name);
    }
    for (quint32 rest = value & ~named; rest != 0; rest &= rest - 1)
        names << QStringLiteral("0x%1").arg(rest & (~rest + 1), 0, 16);
    return names;
}

// The name of `value` among `values`; empty when it has none.
template <size_t N> QString valueName(quint32 value, const NamedFlag (&values)[N])
{
    for (const NamedFlag& named : values) {
        if (named.value == value)
            return QString::fromLatin1(named.name);
    }
    return QString();
}
