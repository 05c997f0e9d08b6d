/*
 * Shows the guide in a browser widget that is either a view of a project or a window without one.
 * The document pointer tells the two apart: the project constructor registers the widget as a view
 * and the destructor takes it off again, while the other constructor leaves the pointer null. The
 * settings are held by reference and must outlive the widget, since the page is looked up only at
 * the first show.
 */
#include "app/HtmlHelp.h"

#include "document/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The guide installed beside the program, else the one in the source tree it was built from.
QString InstalledGuide()
{
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/kinovo/doc/index.html"));
    if (QFileInfo::exists(installed)) {
        return QFileInfo(installed).canonicalFilePath();
    }
    return QStringLiteral(KINOVO_SOURCE_DOCS "/index.html");
}

} // namespace

CHtmlHelp::CHtmlHelp(CQuorvaDoc& document, QWidget* parent)
    : QTextBrowser(parent), document(&document), settings(document.Host().Settings())
{
    setOpenExternalLinks(true);
    document.AddView(this);
}

CHtmlHelp::CHtmlHelp(const SettingsStore& settings, QWidget* parent) : QTextBrowser(parent), settings(settings)
{
    setOpenExternalLinks(true);
}

CHtmlHelp::~CHtmlHelp()
{
    if (document != nullptr) {
        document->RemoveView(this);
    }
}

QUrl CHtmlHelp::DocumentationPage(const SettingsStore& settings)
{
    const std::string page = settings.ReadText("Settings", "documentationPage");
    if (!page.empty()) {
        // A bare name such as guide.html is taken as a file in the current directory, not as a
        // host name.
        return QUrl::fromUserInput(QString::fromStdString(page), QDir::currentPath(), QUrl::AssumeLocalFile);
    }
    return QUrl::fromLocalFile(InstalledGuide());
}

void CHtmlHelp::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    // Later show events keep the page the reader has browsed to.
    if (!navigated) {
        navigated = true;
        setSource(DocumentationPage(settings));
    }
}
