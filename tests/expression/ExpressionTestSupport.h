#pragma once

#include "expression/FunctionInterpreter.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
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

// Runs `work` on a thread whose stack is a quarter of the default 8 MiB; recursion that
// grows with the size of the text would overflow it and crash the test.
inline void RunOnSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 2u << 20), 0);
    pthread_t thread;
    auto* job = const_cast<std::function<void()>*>(&work);
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      (*static_cast<std::function<void()>*>(argument))();
                      return nullptr;
                  },
                  job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}
