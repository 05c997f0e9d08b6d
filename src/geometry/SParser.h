#pragma once
// Reads a geometry file into the body tree, binding every number to the variables
// registered with the handler. The first error is written to the log as one message
// line (file, line, code, text) and ends the parse.

#include "geometry/AliasList.h"
#include "geometry/GenericParser.h"

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SBody;
class SGeometry;
class SMatrix3x3;
class SModule;
class SNumber;
class SNumberHandler;
class SShape;
class SSphere;
class SCylinder;
class SBlock;
class SXof;

class SParser : public GenericParser {
public:
    // Bodies may nest this deep below the module body; a deeper one is rejected, so a
    // hostile file cannot exhaust the stack.
    static constexpr int kMaxBodyDepth = 1000;

    SParser(std::istream& stream, std::string fileName);
    ~SParser() override;

    // 0 and the new module on success; -1 and no module on failure. Whatever was built
    // before a failure is deleted, except numbers the handler has already adopted.
    int Parse(std::unique_ptr<SModule>& module, SNumberHandler& handler);

    // After a failed Parse: whether it wrote a message line, and whether the text began
    // with the word "module" (a text that does not fails without a message).
    bool WroteMessage() const { return wroteMessage; }
    bool BeganWithModule() const { return beganWithModule; }

private:
    std::unique_ptr<SModule> ParseModule();
    std::unique_ptr<SBody> ParseBody(const SBody* parent, const char* givenName, int depth);
    bool ParseBodyItem(SBody& body, int depth);
    bool ParseParameterList(const SBody& body, int& added);
    std::unique_ptr<SGeometry> ParseComponent();
    template <class Shape>
    std::unique_ptr<SShape> ParseShape();
    bool ParseShapeProperty(SSphere& sphere);
    bool ParseShapeProperty(SCylinder& cylinder);
    bool ParseShapeProperty(SBlock& block);
    bool ParseShapeProperty(SXof& xof);
    bool ParseCommonShapeProperty(SShape& shape);
    bool ParseNumberInto(SNumber*& target);
    SNumber* ParseNumber();
    SNumber* ParseConstant();
    template <class Store>
    bool ParseNumberList(int count, Store store);
    template <class Triplet>
    std::unique_ptr<Triplet> ParseTriplet();
    std::unique_ptr<SMatrix3x3> ParseMatrix();
    // Reads the shape after a shape keyword of a body or component into `shapes`.
    bool ParseShapeItem(std::vector<std::unique_ptr<SShape>>& shapes, bool allowXof);

    bool ReadItem();
    bool ExpectWord(std::string_view expected, bool readNew);
    bool Unexpected();
    bool OpenBlock();
    std::optional<std::string> ParseName();

    void ReadNextWord();
    std::string_view Word() const { return {token.data(), static_cast<size_t>(tokenLength)}; }
    bool WordIs(std::string_view keyword) const;
    bool Fail(int code, const std::string& text);

    std::vector<char> token;
    int tokenLength = 0;
    SNumberHandler* handler = nullptr;
    kinovo::AliasList aliases;
    bool failed = false;
    bool wroteMessage = false;
    bool beganWithModule = false;
};
