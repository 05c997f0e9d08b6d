/*
 * Descends recursively through the words of a geometry text and builds bodies, components and
 * shapes on the way. ParseModule opens the module body, ParseBody calls itself for nested bodies,
 * and every property value comes down to ParseNumber or ParseName. The current word stays in
 * `token`, so an item's parser starts with its keyword already read. Below the module level, a
 * null or false result with `failed` set ends the parse, while null with `failed` clear means that
 * a block end stood where a name or number was due. Parts are completed with defaults only after
 * their block has closed.
 */
#include "geometry/SParser.h"

#include "geometry/CharClass.h"
#include "geometry/SBody.h"
#include "geometry/SExpression.h"
#include "geometry/SGeometry.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SShape.h"
#include "support/Log.h"

#include <algorithm>
#include <cstdlib>
#include <locale.h>
#include <utility>

using namespace kinovo;

namespace {

// One of these characters is enough to make a text an expression. The signs are among them, so
// "-2.5" and "1e-3" are compiled instead of being read as constants.
constexpr std::string_view kExpressionCharacters = "+-*/^()%<=>!&|~";
// strtod also takes "inf", "nan" and "0x10"; limiting the characters keeps such words from passing
// as constants.
constexpr std::string_view kConstantCharacters = "0123456789.+-eE";

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Folds ASCII letters only, which keeps keyword matching independent of the process's locale.
char LowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A keyword matches a word that begins with it, in any case.
bool BeginsWithKeyword(std::string_view word, std::string_view keyword)
{
    // std::equal walks the whole keyword, so a shorter word must be turned away first. "Spheres"
    // matches "sphere", "sph" does not.
    if (word.size() < keyword.size())
        return false;
    return std::equal(keyword.begin(), keyword.end(), word.begin(),
                      [](char k, char w) { return LowerCase(k) == LowerCase(w); });
}

bool ContainsAnyOf(std::string_view text, std::string_view characters)
{
    return text.find_first_of(characters) != std::string_view::npos;
}

// Reads a whole decimal number regardless of the process's locale; false when the
// text is not a number through to its end (a lone ".", say).
bool ReadDecimal(const std::string& text, double& value)
{
    // Created at the first call and kept for the rest of the process, as every constant needs it.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (text.empty() || cLocale == locale_t{})
        return false;
    char* end = nullptr;
    value = strtod_l(text.c_str(), &end, cLocale);
    // For "1.2.3" the conversion stops at the second point, short of the end, and the text is
    // refused.
    return end == text.c_str() + text.size();
}

// A compound value read for a property replaces the earlier one; null is a failure.
template <class Value>
bool Replace(std::unique_ptr<Value>& property, std::unique_ptr<Value> parsed)
{
    if (!parsed)
        return false;
    property = std::move(parsed);
    return true;
}

// Takes the aliases a body's parameter list put in front of the list away again when
// the body ends, however it ends.
class AliasScope {
public:
    explicit AliasScope(AliasList& aliases) : aliases(aliases) {}
    ~AliasScope() { aliases.erase(aliases.begin(), aliases.begin() + added); }
    AliasScope(const AliasScope&) = delete;
    AliasScope& operator=(const AliasScope&) = delete;

    // How many entries at the front of the list belong to this scope. Inner bodies end before
    // outer ones, so when this scope ends its own entries are at the front again.
    int added = 0;

private:
    AliasList& aliases;
};

} // namespace

SParser::SParser(std::istream& stream, std::string fileName)
    : GenericParser(stream, std::move(fileName)), token(kWindowSize)
{
}

SParser::~SParser() = default;

int SParser::Parse(std::unique_ptr<SModule>& module, SNumberHandler& numberHandler)
{
    // Emptied before anything is read, so a failed parse cannot leave the caller holding an
    // earlier module.
    module.reset();
    // Borrowed for this call only; the pointer is cleared again before returning.
    handler = &numberHandler;
    failed = false;
    wroteMessage = false;
    beganWithModule = false;
    aliases.clear();
    std::unique_ptr<SModule> parsed = ParseModule();
    aliases.clear();
    handler = nullptr;
    if (!parsed)
        return -1;
    module = std::move(parsed);
    return 0;
}

// ---------------------------------------------------------------------------------
// Words

void SParser::ReadNextWord()
{
    // Overwrites the buffer that Word() looks into, so a word needed after the next read must be
    // copied first.
    tokenLength = ReadWord(token.data(), static_cast<int>(token.size()));
}

bool SParser::WordIs(std::string_view keyword) const
{
    return BeginsWithKeyword(Word(), keyword);
}

// The result is false in every case, which lets a caller report and leave in one statement.
bool SParser::Fail(int code, const std::string& text)
{
    LogLine(MessagePrefix(code) + text);
    wroteMessage = true;
    failed = true;
    return false;
}

// False both at the block's '}' and at the end of input. Only `failed` tells the two apart, which
// is why the loops over ReadItem test it afterwards.
bool SParser::ReadItem()
{
    ReadNextWord();
    if (tokenLength == 0) {
        failed = true;  // the end of input: the module level reports it
        return false;
    }
    return token[0] != '}';
}

// With `readNew` false the word already in `token` is tested; ParseBody needs this after it has
// looked for an optional "(". The match is by beginning, as for keywords.
bool SParser::ExpectWord(std::string_view expected, bool readNew)
{
    if (readNew) {
        ReadNextWord();
        if (tokenLength == 0) {
            failed = true;
            return false;
        }
    }
    if (!WordIs(expected))
        return Fail(100, "Expected " + Quoted(expected) + " and got " + Quoted(Word()));
    return true;
}

bool SParser::Unexpected()
{
    return Fail(101, std::string(Word()) + " unexpected at this time");
}

bool SParser::OpenBlock()
{
    if (!SkipTo('{'))
        return Fail(107, "Missing Declaration");
    return true;
}

// No name without a failure means the word was a block end: the construct is dropped.
std::optional<std::string> SParser::ParseName()
{
    if (!ReadItem())
        return std::nullopt;
    if (!IsLetter(static_cast<unsigned char>(token[0]))) {
        Fail(106, "Illegal identifier " + Quoted(Word()));
        return std::nullopt;
    }
    return std::string(Word());
}

// ---------------------------------------------------------------------------------
// Module and bodies

std::unique_ptr<SModule> SParser::ParseModule()
{
    ReadNextWord();
    if (!WordIs("module"))
        return nullptr;
    beganWithModule = true;
    std::optional<std::string> name = ParseName();
    if (!name)
        return nullptr;
    auto module = std::make_unique<SModule>(std::move(*name));
    std::unique_ptr<SBody> body = ParseBody(nullptr, SModule::kModuleBodyName, 0);
    if (!body) {
        Unexpected();
        return nullptr;
    }
    // Position and orientation are rejected inside the module body, so completion gives it the
    // origin and identity that make it the world frame.
    body->Complete(*handler);
    module->bodies.push_back(std::move(body));
    return module;
}

// `givenName` is set for the module body, whose name is not in the text; for other bodies the name
// is read first. `depth` is 0 for the module body and grows by one per nesting level.
std::unique_ptr<SBody> SParser::ParseBody(const SBody* parent, const char* givenName, int depth)
{
    std::string name;
    if (givenName != nullptr) {
        name = givenName;
    } else {
        std::optional<std::string> parsed = ParseName();
        if (!parsed)
            return nullptr;
        name = std::move(*parsed);
    }
    // A body directly inside the module body is known by its own name alone.
    const bool topLevel = parent == nullptr || depth == 1;
    // A body "hand" inside "arm" becomes "arm.hand", and a "finger" in it "arm.hand.finger". The
    // module body's name is never a prefix, since bodies at depth 1 drop it.
    std::string fullName = topLevel ? name : parent->fullName + "." + name;
    auto body = std::make_unique<SBody>(std::move(fullName));

    // Must exist before the parameter list is read: `added` grows with each alias, so a list that
    // fails halfway is undone as well.
    AliasScope scope(aliases);
    ReadNextWord();
    // Compared exactly, not by beginning as in WordIs.
    if (Word() == "(") {
        if (!ParseParameterList(*body, scope.added))
            return nullptr;
        ReadNextWord();
    }
    if (!ExpectWord("{", false))
        return nullptr;
    while (ReadItem()) {
        if (!ParseBodyItem(*body, depth))
            return nullptr;
    }
    if (failed)
        return nullptr;
    return body;
}

// Handles the item whose keyword is in `token`. The module body accepts only shapes without mesh
// files and nested bodies.
bool SParser::ParseBodyItem(SBody& body, int depth)
{
    const bool isModuleBody = depth == 0;
    if (WordIs("sphere") || WordIs("cylinder") || WordIs("block"))
        return ParseShapeItem(body.shapes, false);
    if (WordIs("component")) {
        if (isModuleBody)
            return Unexpected();
        std::unique_ptr<SGeometry> component = ParseComponent();
        if (component)
            body.components.push_back(std::move(component));
        // A '}' in place of the name drops the component without an error. That brace is used up
        // here and does not close the enclosing body.
        return !failed;
    }
    if (WordIs("point"))
        return isModuleBody ? Unexpected() : Replace(body.position, ParseTriplet<STriplet>());
    if (WordIs("orient"))
        return isModuleBody ? Unexpected() : Replace(body.orientation, ParseMatrix());
    if (WordIs("body")) {
        // A body at depth 999 may still hold one at depth 1000, but that one can hold no further
        // bodies.
        if (depth >= kMaxBodyDepth)
            return Unexpected();
        std::unique_ptr<SBody> child = ParseBody(&body, nullptr, depth + 1);
        // Tested before `child`, because a null child is an error only when `failed` is set.
        if (failed)
            return false;
        if (child) {
            child->Complete(*handler);
            body.children.push_back(std::move(child));
        }
        return true;
    }
    if (WordIs("showAxis")) {
        if (isModuleBody)
            return Unexpected();
        return ParseNumberInto(body.axisLength);
    }
    return Unexpected();
}

// Makes each listed short name stand for the body's own variable: "q" in the list of "arm.hand"
// becomes an alias for "arm.hand.q", which must already be registered.
bool SParser::ParseParameterList(const SBody& body, int& added)
{
    std::vector<std::string> names;
    ReadNextWord();
    while (Word() != ")") {
        const std::string word(Word());
        // The cast keeps bytes above 127 from becoming negative where char is signed, and an empty
        // word is never indexed.
        const int first = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
        if (IsDigit(first))
            return Fail(102, "Illegal identifier " + Quoted(word));
        if (!IsLetter(first))
            return Unexpected();
        if (std::find(names.begin(), names.end(), word) != names.end())
            return Fail(104, "Identifier " + Quoted(word) + " specified more than once in parameter list");
        std::string variable = body.fullName + "." + word;
        if (handler->Find(variable) == nullptr)
            return Fail(103, "Non-existing identifier " + Quoted(variable) + " in parameter list");
        names.push_back(word);
        // Goes to the front, where AliasScope counts its entries; appending would make it erase an
        // outer body's aliases.
        aliases.emplace(aliases.begin(), word, std::move(variable));
        ++added;
        ReadNextWord();
        // The comma is optional, so "(a b)" reads like "(a, b)", and "(a,)" is accepted too.
        if (Word() == ",")
            ReadNextWord();
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Components and shapes

std::unique_ptr<SGeometry> SParser::ParseComponent()
{
    std::optional<std::string> name = ParseName();
    if (!name)
        return nullptr;
    auto component = std::make_unique<SGeometry>(std::move(*name));
    if (!OpenBlock())
        return nullptr;
    while (ReadItem()) {
        if (WordIs("sphere") || WordIs("cylinder") || WordIs("block") || WordIs("xof")) {
            if (!ParseShapeItem(component->shapes, true))
                return nullptr;
        } else {
            Unexpected();
            return nullptr;
        }
    }
    if (failed)
        return nullptr;
    return component;
}

// Mesh-file shapes are admitted for components only, through `allowXof`. A null shape here always
// comes with `failed` set, unlike a null body or component.
bool SParser::ParseShapeItem(std::vector<std::unique_ptr<SShape>>& shapes, bool allowXof)
{
    std::unique_ptr<SShape> shape;
    if (WordIs("sphere"))
        shape = ParseShape<SSphere>();
    else if (WordIs("cylinder"))
        shape = ParseShape<SCylinder>();
    else if (WordIs("block"))
        shape = ParseShape<SBlock>();
    else if (allowXof && WordIs("xof"))
        shape = ParseShape<SXof>();
    else
        return Unexpected();
    if (!shape)
        return false;
    shape->Complete(*handler);
    shapes.push_back(std::move(shape));
    return true;
}

// Keeps the concrete type while reading, so that overload resolution picks the matching
// ParseShapeProperty; each of those tries its own keywords and then the common ones.
template <class Shape>
std::unique_ptr<SShape> SParser::ParseShape()
{
    auto shape = std::make_unique<Shape>();
    if (!OpenBlock())
        return nullptr;
    while (ReadItem()) {
        if (!ParseShapeProperty(*shape))
            return nullptr;
    }
    if (failed)
        return nullptr;
    return shape;
}

bool SParser::ParseShapeProperty(SSphere& sphere)
{
    if (WordIs("radius"))
        return ParseNumberInto(sphere.radius);
    return ParseCommonShapeProperty(sphere);
}

bool SParser::ParseShapeProperty(SCylinder& cylinder)
{
    if (WordIs("radius"))
        return ParseNumberInto(cylinder.radius);
    if (WordIs("length"))
        return ParseNumberInto(cylinder.length);
    return ParseCommonShapeProperty(cylinder);
}

bool SParser::ParseShapeProperty(SBlock& block)
{
    if (WordIs("xlength"))
        return ParseNumberInto(block.xlength);
    if (WordIs("ylength"))
        return ParseNumberInto(block.ylength);
    if (WordIs("zlength"))
        return ParseNumberInto(block.zlength);
    return ParseCommonShapeProperty(block);
}

bool SParser::ParseShapeProperty(SXof& xof)
{
    if (WordIs("file")) {
        // Read as a name, so the path has to begin with a letter. A '}' leaves it absent for
        // completion to fill.
        std::optional<std::string> name = ParseName();
        if (name)
            xof.meshFile.SetPath(std::move(*name));
        return !failed;
    }
    if (WordIs("scale"))
        return Replace(xof.scale, ParseTriplet<STriplet>());
    return ParseCommonShapeProperty(xof);
}

bool SParser::ParseCommonShapeProperty(SShape& shape)
{
    if (WordIs("point"))
        return Replace(shape.position, ParseTriplet<STriplet>());
    if (WordIs("orient"))
        return Replace(shape.orientation, ParseMatrix());
    if (WordIs("color"))
        return Replace(shape.color, ParseTriplet<SColor>());
    return Unexpected();
}

// ---------------------------------------------------------------------------------
// Numbers and compound values

// "{" number, then `count` - 1 times "," number, then "}". Each number is handed to
// `store` with its index; a block end in place of a number leaves that element absent.
template <class Store>
bool SParser::ParseNumberList(int count, Store store)
{
    // With a count of 3 the words expected are "{", ",", "," before the numbers and "}" at the
    // end.
    for (int k = 0; k < count; ++k) {
        if (!ExpectWord(k == 0 ? "{" : ",", true))
            return false;
        SNumber* number = ParseNumber();
        if (failed)
            return false;
        if (number)
            store(k, number);
    }
    return ExpectWord("}", true);
}

template <class Triplet>
std::unique_ptr<Triplet> SParser::ParseTriplet()
{
    auto triplet = std::make_unique<Triplet>();
    if (!ParseNumberList(3, [&](int i, SNumber* number) { triplet->Set(i, number); }))
        return nullptr;
    return triplet;
}

// The nine elements row by row.
std::unique_ptr<SMatrix3x3> SParser::ParseMatrix()
{
    auto matrix = std::make_unique<SMatrix3x3>();
    // Index 5, the sixth number, goes to row 1, column 2.
    if (!ParseNumberList(9, [&](int k, SNumber* number) { matrix->Set(k / 3, k % 3, number); }))
        return nullptr;
    return matrix;
}

// A repeated property takes the later number; the handler keeps the earlier one if it adopted it.
// A block end leaves `target` as it was.
bool SParser::ParseNumberInto(SNumber*& target)
{
    SNumber* number = ParseNumber();
    if (number)
        target = number;
    return !failed;
}

// Null without a failure: the token was a block end, which gives no number.
SNumber* SParser::ParseNumber()
{
    tokenLength = ReadExpression(token.data(), static_cast<int>(token.size()));
    if (tokenLength == 0) {
        failed = true;  // the end of input: the module level reports it
        return nullptr;
    }
    const std::string text(Word());
    if (text[0] == '}')
        return nullptr;

    // Tested before the leading letter, because "sin(q)" begins like a variable name but has to be
    // compiled.
    if (ContainsAnyOf(text, kExpressionCharacters)) {
        auto expression = std::make_unique<SExpression>(text, *handler);
        if (!expression->Compile(aliases)) {
            Fail(111, "Error parsing expression");
            return nullptr;
        }
        // Adopted only after compiling, so a failed expression is freed here and never reaches the
        // handler.
        return handler->Adopt(std::move(expression));
    }
    if (IsLetter(static_cast<unsigned char>(text[0]))) {
        const std::string& name = ResolveAlias(aliases, text);
        // The registered number itself is returned, not a copy, so the geometry follows later
        // changes of the variable.
        if (SNumber* variable = handler->Find(name))
            return variable;
        Fail(105, "Non-existing identifier " + Quoted(name) + " specified");
        return nullptr;
    }
    return ParseConstant();
}

SNumber* SParser::ParseConstant()
{
    const std::string text(Word());
    double value = 0;
    if (text.find_first_not_of(kConstantCharacters) != std::string::npos || !ReadDecimal(text, value)) {
        Fail(110, "Illegal identifier " + Quoted(text));
        return nullptr;
    }
    return handler->Adopt(std::make_unique<SConstantNumber>(value));
}
