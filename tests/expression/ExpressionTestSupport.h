#pragma once

#include "expression/FunctionInterpreter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

inline std::ostream& operator<<(std::ostream& out, const ParseErrorMsg& e)
{
    return out << "error " << e.type << " (" << e.start << ", " << e.end << ")";
}

inline bool operator==(const ParseErrorMsg& a, const ParseErrorMsg& b)
{
    return a.type == b.type && a.start == b.start && a.end == b.end;
}

// The error that constructing an interpreter from `text` throws, if any.
inline std::optional<ParseErrorMsg> ConstructionError(const std::string& text)
{
    try {
        FunctionInterpreter f(text);
    } catch (const ParseErrorMsg& e) {
        return e;
    }
    return std::nullopt;
}

using Assignment = std::initializer_list<std::pair<const char*, double>>;

inline void Assign(FunctionInterpreter& f, Assignment values)
{
    for (const auto& [name, value] : values)
        ASSERT_TRUE(f.SetValueOf(name, value)) << name;
}
