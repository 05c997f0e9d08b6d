/*
 * Measures how deeply a text nests and keeps the per-thread state for parsing it.
 * EstimateNestingDepth feeds the characters to NestingEstimate, a shunting yard that tracks depths
 * instead of building nodes. A ParseSession pairs the parentheses once and then answers lookups
 * while it lives. Live sessions form a thread-local stack linked through `outer`, so they must end
 * in reverse order of construction, on the thread that made them. NestingGuard counts its live
 * instances in a separate thread-local counter.
 */
#include "expression/ParseSession.h"

#include "expression/ExpressionSyntax.h"
#include "expression/ExpressionTables.h"
#include "expression/Parser.h"

#include <algorithm>

namespace kinovo {

namespace {

thread_local ParseSession* currentSession = nullptr;
thread_local int parseNesting = 0;

// One pending operator of the estimate's shunting yard.
struct PendingOperator {
    std::int16_t precedence;
    bool prefix;
};

// The depth of an operand so far, and the precedence of the chain of binary operators
// it is (-1 when it is none): a chain is one level, however long.
struct Depth {
    int depth;
    int chain;
};

// What an open parenthesis interrupted: the operand it belongs to and the stack bases
// of the enclosing level.
struct OpenGroup {
    std::size_t operatorBase;
    std::size_t valueBase;
    bool operandText;
    bool operandGroup;
    bool nameBeforeGroup;
    int groupDepth;
};

// Text, Open, Close and Operator are called in text order, then Balanced and Finish once. All
// levels share the operator and value stacks; the two bases mark where the current level starts,
// so that work inside a parenthesis cannot consume entries of the enclosing one.
class NestingEstimate {
public:
    void Text() { operandText = true; }

    void Open()
    {
        groups.push_back({operatorBase, valueBase, operandText, operandGroup, nameBeforeGroup, groupDepth});
        operatorBase = operators.size();
        valueBase = values.size();
        ClearOperand();
    }

    bool Close()
    {
        if (groups.empty())
            return false;
        // This has to run before the outer bases are restored, because Finish empties the stacks
        // down to the current bases.
        const int depth = Finish();
        const OpenGroup outer = groups.back();
        groups.pop_back();
        operatorBase = outer.operatorBase;
        valueBase = outer.valueBase;
        operandText = outer.operandText;
        operandGroup = outer.operandGroup;
        nameBeforeGroup = outer.nameBeforeGroup;
        groupDepth = outer.groupDepth;
        // Only the first group of an operand decides whether it is a call. In f(a) text came
        // before the group, so the depth is 1 + 1 = 2; (a) stays at 1.
        if (!operandGroup)
            nameBeforeGroup = operandText;
        operandGroup = true;
        groupDepth = std::max(groupDepth, depth);
        return true;
    }

    void Operator(int type)
    {
        const bool prefix = type == 2 || type == 17 || type == 21;
        const std::int16_t precedence = OperatorPrecedence(type);
        PushOperand();
        // A prefix operator has no left operand, so the operators already pending must wait for
        // its result. For a binary one, equal precedence also reduces, which groups chains to the
        // left and lets Reduce recognise them.
        if (!prefix) {
            while (operators.size() > operatorBase && operators.back().precedence >= precedence)
                Reduce();
        }
        operators.push_back({precedence, prefix});
    }

    // The depth of the level being closed (or of the whole text).
    int Finish()
    {
        PushOperand();
        while (operators.size() > operatorBase)
            Reduce();
        int depth = 0;
        // Several values can remain, for example when a prefix operator directly follows an
        // operand. The deepest one counts, and popping them all keeps leftovers out of the
        // enclosing level.
        while (values.size() > valueBase) {
            depth = std::max(depth, values.back().depth);
            values.pop_back();
        }
        return depth;
    }

    bool Balanced() const { return groups.empty(); }

private:
    void ClearOperand()
    {
        operandText = false;
        operandGroup = false;
        nameBeforeGroup = false;
        groupDepth = 0;
    }

    // A plain operand is one level; "( ... )" is as deep as its content; "NAME( ... )"
    // adds the call's own level.
    void PushOperand()
    {
        if (!operandText && !operandGroup)
            return;
        int depth = 1;
        if (operandGroup)
            depth = std::max(1, groupDepth + (nameBeforeGroup ? 1 : 0));
        values.push_back({depth, -1});
        ClearOperand();
    }

    Depth PopValue()
    {
        // An operator that lacks an operand gets depth 0 here instead of taking a value from the
        // enclosing level.
        if (values.size() <= valueBase)
            return {0, -1};
        const Depth value = values.back();
        values.pop_back();
        return value;
    }

    void Reduce()
    {
        const PendingOperator op = operators.back();
        operators.pop_back();
        if (op.prefix) {
            values.push_back({PopValue().depth + 1, -1});
            return;
        }
        // The right operand is on top of the stack. If + and - share a precedence, a + b gives 2
        // and a further - c gives max(2, 1 + 1), still 2. In a + (b + c) the group arrives with
        // depth 2 and no chain mark, which gives 3.
        const Depth right = PopValue();
        const Depth left = PopValue();
        // A further link of the chain on the left adds no level; its operands do.
        const int depth = left.chain == op.precedence ? std::max(left.depth, right.depth + 1)
                                                      : std::max(left.depth, right.depth) + 1;
        values.push_back({depth, op.precedence});
    }

    std::vector<PendingOperator> operators;
    std::vector<Depth> values;
    std::vector<OpenGroup> groups;
    std::size_t operatorBase = 0;
    std::size_t valueBase = 0;
    bool operandText = false;
    bool operandGroup = false;
    bool nameBeforeGroup = false;
    int groupDepth = 0;
};

} // namespace

int EstimateNestingDepth(const char* first, const char* last)
{
    NestingEstimate estimate;
    for (const char* p = first; p <= last; ++p) {
        const char c = *p;
        if (c == '(') {
            estimate.Open();
        } else if (c == ')') {
            if (!estimate.Close())
                return -1;
        } else if (IsOperatorChar(c)) {
            const int sign = (c == '+' || c == '-') ? ClassifySignAt(first, last, p) : kSignBinary;
            const OperatorShape shape = ClassifyOperatorAt(p, last, sign);
            if (shape.type > 0)
                estimate.Operator(shape.type);
            else
                estimate.Text();
            // Steps over the second character of a two-character operator, so that it is not
            // classified again.
            p += shape.length - 1;
        } else if (!IsBlankChar(c)) {
            estimate.Text();
        }
    }
    if (!estimate.Balanced())
        return -1;
    return estimate.Finish();
}

ParseSession::ParseSession(const char* text, const char* end)
    : text(text), end(end), partner(static_cast<std::size_t>(end - text), -1), outer(currentSession)
{
    // Holds the offsets of the parentheses still open. In "(a(b)" the ")" at 4 pairs with the "("
    // at 2, and the one at 0 keeps -1. A ")" with nothing open is passed over.
    std::vector<std::int32_t> open;
    for (const char* p = text; p < end; ++p) {
        if (*p == '(') {
            open.push_back(static_cast<std::int32_t>(p - text));
        } else if (*p == ')' && !open.empty()) {
            partner[static_cast<std::size_t>(open.back())] = static_cast<std::int32_t>(p - text);
            open.pop_back();
        }
    }
    // Done last: if an allocation above throws, the destructor does not run and the thread must
    // not be left pointing at this object.
    currentSession = this;
}

ParseSession::~ParseSession() { currentSession = outer; }

ParseSession* ParseSession::Covering(const char* position)
{
    // Searches from the innermost session outwards. `end` itself is outside, so a position there
    // is not covered by that session.
    for (ParseSession* session = currentSession; session != nullptr; session = session->outer) {
        if (position >= session->text && position < session->end)
            return session;
    }
    return nullptr;
}

// `open` must lie inside this session's text, since the offset is used as an index unchecked;
// Covering finds a session for which that holds.
const char* ParseSession::MatchingClose(const char* open) const
{
    const std::int32_t close = partner[static_cast<std::size_t>(open - text)];
    return close < 0 ? nullptr : text + close;
}

NestingGuard::NestingGuard()
{
    // The throw comes before the increment, because a constructor that throws gets no destructor
    // call to undo it. With 256 guards alive, the next one raises the error. The temporary Parser
    // only serves to reach RaiseError.
    if (parseNesting >= kMaxExpressionDepth)
        Parser().RaiseError(4, 0, 0);
    ++parseNesting;
}

NestingGuard::~NestingGuard() { --parseNesting; }

} // namespace kinovo
