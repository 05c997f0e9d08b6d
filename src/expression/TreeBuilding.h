#pragma once
// Shorthands for the derivative and rewrite rules, which assemble new nodes.

#include "expression/Constant.h"
#include "expression/Parser.h"

#include <memory>

namespace kinovo {

using Node = std::unique_ptr<Parser>;

inline Node Number(double value) { return NewNode<Constant>(value); }

template <class Function>
Node Call(Node argument)
{
    return NewNode<Function>(std::move(argument));
}

template <class Operator>
Node Apply(Node left, Node right)
{
    return NewNode<Operator>(std::move(left), std::move(right));
}

} // namespace kinovo
