#pragma once
// The command numbers the data views handle.

namespace kinovo::commands {
inline constexpr int kDisplayNewGraph = 32812;
inline constexpr int kGraphSettings = 32836;
} // namespace kinovo::commands
