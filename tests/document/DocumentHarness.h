/*
 * Gives each test a new document whose log lines, host state and view hints can be read back.
 * Members are built in declaration order, so std::cout is already captured and the host exists
 * when the document is constructed; destruction runs in reverse. A started run ends later, so its
 * rows are read only after waiting through the host.
 */
#pragma once
// A document on a headless host, with the log stream captured and a view that records
// the hints it is sent.

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "document/WinBuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace kinovo::test {

inline std::string Fixture(const std::string& name)
{
    return std::string(KINOVO_FIXTURES) + "/document/" + name;
}

class LogCapture : public SLogSink {
public:
    LogCapture() : buffer(this) { buffer.Install(std::cout); }
    ~LogCapture() override { buffer.Uninstall(); }
    void AddLine(const std::string& line) override { lines.push_back(line); }
    void ClearLines() override { ++clears; }
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    bool HasPrefix(const std::string& prefix) const
    {
        // rfind from position 0 can match only at the start of the line.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    std::vector<std::string> lines;
    int clears = 0;

private:
    // Declared after the list it feeds, so lines exists first.
    SWinBuf buffer;
};

class HintRecorder : public DocumentView {
public:
    void OnUpdate(CQuorvaDoc&, int hint) override { hints.push_back(hint); }
    int Count(int hint) const { return static_cast<int>(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<int> hints;
};

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() { document.AddView(&view); }
    // The view dies before the document, so it is detached while both exist.
    ~DocumentTest() override { document.RemoveView(&view); }

    void LoadOscillator()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(document.OnLoadSimulation(Fixture("oscillator.dyn")));
    }
    // Starts a run and waits for its end.
    void RunToEnd(StartAnswer answer = StartAnswer::CreateNewDataSet)
    {
        ASSERT_TRUE(document.OnStart(answer));
        ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    }

    LogCapture log;
    HeadlessHost host;
    CQuorvaDoc document{host};
    HintRecorder view;
};

} // namespace kinovo::test
