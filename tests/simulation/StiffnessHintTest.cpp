// The hint an explicit solver's run gets when its rows show the signs of stiffness: a
// stretch of at least twenty rows, twenty steps to a row on average, the step held flat.

#include "simulation/DataSet.h"
#include "simulation/StiffnessHint.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Row 0 without diagnostics, then a row per entry of `steps`, each 0.1 after the one before,
// with that many accepted steps of 1e-3 at order 5; a negative entry is a row of 20 steps
// without an order. The state stays constant, so the solution's own time scale is endless
// and every row with steps and an order counts as held far below it.
std::unique_ptr<SDataSet> RowsWithSteps(const std::vector<long>& steps)
{
    auto rows = std::make_unique<SDataSet>(0, 2);
    double t = 0.0;
    const double first[] = {t, 1.0};
    rows->AppendRow(first, 0);
    for (std::size_t j = 0; j < steps.size(); ++j) {
        t += 0.1;
        const double row[] = {t, 1.0};
        rows->AppendRow(row, 0);
        const bool ordered = steps[j] >= 0;
        rows->AppendDiagnostics(j + 1, {1e-3, ordered ? 5 : 0, ordered ? steps[j] : 20, 0, 6 * (ordered ? steps[j] : 20)});
    }
    return rows;
}

std::vector<long> Repeated(long steps, int rows)
{
    return std::vector<long>(static_cast<std::size_t>(rows), steps);
}

std::vector<long> Joined(std::initializer_list<std::vector<long>> parts)
{
    std::vector<long> all;
    for (const std::vector<long>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(StiffnessHint, NeedsTwentyRowsOfTwentyStepsEachOnAverage)
{
    const struct {
        const char* name;
        std::vector<long> steps;
        bool hint;
    } cases[] = {
        {"twenty rows of twenty steps", Repeated(20, 20), true},
        {"one step short", Joined({Repeated(20, 19), {19}}), false},
        {"nineteen rows of many steps", Repeated(100, 19), false},
        // 420 steps in 21 rows, though any twenty of them have only 390.
        {"twenty-one rows of which no twenty would pass", Joined({{30}, Repeated(19, 18), {18, 30}}), true},
        {"a stretch between rows without steps", Joined({Repeated(1, 10), {0}, Repeated(20, 20), {0}, Repeated(1, 10)}), true},
        {"a row without an order splits the stretch", Joined({Repeated(30, 10), {-1}, Repeated(30, 10)}), false},
        {"many steps in one row of a long stretch", Joined({Repeated(1, 15), {400}, Repeated(1, 15)}), false},
        {"a row at every step", Repeated(1, 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = RowsWithSteps(c.steps);
        const std::optional<std::string> hint = kinovo::StiffnessHint(*rows, 0, "ode45", 1e-6);
        EXPECT_EQ(hint.has_value(), c.hint) << hint.value_or("");
        if (hint) {
            EXPECT_EQ(hint->rfind("The run looks stiff: ode45's steps stayed near 0.005", 0), 0u) << *hint;
        }
    }
}

} // namespace
