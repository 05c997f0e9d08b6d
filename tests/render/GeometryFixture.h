#pragma once
// A geometry read from tests/fixtures/render, with the variables it refers to.

#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

struct GeometryFixture {
    // Registers a variable before the file that names it is read.
    SAnimatedNumber* Variable(const std::string& name, double value)
    {
        auto* number = new SAnimatedNumber(name);
        handler.Adopt(number);
        handler.Register(number);
        number->SetValue(value);
        return number;
    }

    bool Load(const std::string& name)
    {
        const std::string path = std::string(KINOVO_FIXTURES) + "/render/" + name;
        std::ifstream in(path);
        SParser parser(in, path);
        testing::internal::CaptureStdout();
        const int result = parser.Parse(module, handler);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << log;
        return result == 0 && module != nullptr;
    }

    SNumberHandler handler;
    std::unique_ptr<SModule> module;
};
