// kinovo-run reads the window's trust answers from the file QSettings writes, without Qt:
// every value QSettings writes must read back as the same string.

#include "app/QSettingsStore.h"
#include "document/HeadlessHost.h"
#include "document/LibraryTrust.h"
#include "document/WindowSettingsFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

// Writes a settings file with QSettingsStore and expects kinovo::WindowSettingsFile to read the
// same values from it, up to a library answer that spares the user a question. Each store lives in
// its own block, so it is destroyed and its values are on disk before the file is read. The first
// test numbers its keys from key0 in the same order on both sides.
TEST(WindowSettingsFile, ReadsBackEveryStringQSettingsWrites)
{
    const std::string values[] = {
        "yes 0123abcd /home/user/models/pendulum.so",
        "no ff /path with  two  blanks/model.so",
        "yes aa /a,b;c=d/model.so",
        "yes aa /quote\"and\\backslash/model.so",
        "yes aa /tab\there/new\nline/model.so",
        "  leading and trailing blanks  ",
        "@at the start",
        "yes aa /\xc3\xa4\xc3\xb6\xc3\xbc/\xe2\x82\xac/\xf0\x9f\x98\x80.so",
        "#not a comment; nor this",
        "",
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Kinovo.conf"));
    {
        QSettingsStore store(file);
        int i = 0;
        for (const std::string& value : values) {
            store.Write(kinovo::libraryAnswersSection, "key" + std::to_string(i++), value);
        }
        store.Write("Settings", "Precision", "5");
    }
    const kinovo::WindowSettingsFile read(file.toStdString());
    int i = 0;
    for (const std::string& value : values) {
        EXPECT_EQ(read.Read(kinovo::libraryAnswersSection, "key" + std::to_string(i++)), value) << value;
    }
    EXPECT_EQ(read.ReadInt("Settings", "Precision"), 5);
    EXPECT_EQ(read.Read("Settings", "missing"), std::nullopt);
}

namespace {

// A host that reads its settings from the window's file and would answer every
// question about a library with no.
class WindowAnswersHost : public HeadlessHost {
public:
    // With no as the host's own answer, a yes can only come from the settings file.
    explicit WindowAnswersHost(const std::string& path) : file(path) { libraryLoadAnswer = false; }
    SettingsStore& Settings() override { return file; }

private:
    kinovo::WindowSettingsFile file;
};

} // namespace

TEST(WindowSettingsFile, ALibraryAllowedInTheWindowIsAllowedAsItIsWithoutAQuestion)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string library = folder.filePath(QStringLiteral("my model, v2 \"new\".so")).toStdString();
    // The temporary stream closes at the end of the statement, so the content is complete when the
    // answer is remembered.
    std::ofstream(library) << "the library as allowed";
    const QString file = folder.filePath(QStringLiteral("Kinovo.conf"));
    {
        QSettingsStore store(file);
        kinovo::RememberLibraryAllowed(library, store);
    }
    {
        WindowAnswersHost host(file.toStdString());
        EXPECT_TRUE(kinovo::MayProjectLoadLibrary(library, host));
        EXPECT_TRUE(host.libraryLoadQuestions.empty());
    }
    // Same path, other content: the remembered answer no longer covers the library, so the host is
    // asked.
    std::ofstream(library) << "rebuilt since";
    {
        WindowAnswersHost host(file.toStdString());
        EXPECT_FALSE(kinovo::MayProjectLoadLibrary(library, host));
        // Exactly one question, naming the library by its path.
        EXPECT_EQ(host.libraryLoadQuestions, std::vector<std::string>{library});
    }
}
