// Two threads use two interpreters at once (the simulation thread its equations, the
// user-interface thread its geometry values); only the random generator is shared.

#include "ExpressionTestSupport.h"

#include <thread>

namespace {

void ConstructAndDraw(double range, bool& inRange)
{
    inRange = true;
    for (int i = 0; i < 200; ++i) {
        FunctionInterpreter f("rand(n) + 0*sin(x)");
        f.SetValueOf("n", range);
        for (int k = 0; k < 50; ++k) {
            const double value = f.Evaluate();
            inRange = inRange && value >= 0 && value <= range;
        }
    }
}

TEST(ExpressionThreads, IndependentInterpretersOnTwoThreads)
{
    bool firstInRange = false, secondInRange = false;
    std::thread first(ConstructAndDraw, 2.0, std::ref(firstInRange));
    std::thread second(ConstructAndDraw, 5.0, std::ref(secondInRange));
    first.join();
    second.join();
    EXPECT_TRUE(firstInRange);
    EXPECT_TRUE(secondInRange);
}

} // namespace
