#include "app/QuorvaVisualApp.h"

#include "app/HtmlHelp.h"
#include "app/MainFrame.h"
#include "app/QtHost.h"
#include "document/QuorvaDoc.h"
#include "document/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QSvgRenderer>

// Resources of a static library are registered by name.
static void InitAppResources()
{
    Q_INIT_RESOURCE(kinovo_app);
}

namespace {

const QString projectFilter = QStringLiteral("Project (*.qvp);;All Files (*)");

QPixmap SplashPicture()
{
    QPixmap picture(480, 388);
    picture.fill(Qt::white);
    QSvgRenderer renderer(QStringLiteral(":/kinovo/splash.svg"));
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(0, 0, 480, 388));
    return picture;
}

} // namespace

CQuorvaVisualApp::CQuorvaVisualApp(std::unique_ptr<SettingsStore> settingsStore, std::unique_ptr<UserPrompts> userPrompts)
    : settings(std::move(settingsStore)), prompts(std::move(userPrompts)), recent(*settings)
{
    InitAppResources();
    idleTimer.setInterval(0);
    connect(&idleTimer, &QTimer::timeout, this, &CQuorvaVisualApp::OnIdle);
}

CQuorvaVisualApp::~CQuorvaVisualApp()
{
    idleTimer.stop();
    DismissSplash();
    delete dismissedSplash.data();  // when no event loop ran since
    if (document) {
        DestroyProject();
    }
    frame.reset();
}

bool CQuorvaVisualApp::InitInstance(bool showSplash)
{
    frame = std::make_unique<CMainFrame>(*this);
    frame->show();
    if (showSplash) {
        ShowSplash();
    }
    sinceStartUp.start();
    UpdateIdleDriver();
    frame->RefreshNow();
    return true;
}

// ---- splash and idle driver ---------------------------------------------------------------

void CQuorvaVisualApp::ShowSplash()
{
    splash = new QSplashScreen(SplashPicture(), Qt::WindowStaysOnTopHint);
    const QRect area = frame->geometry();
    splash->move(area.center() - QPoint(240, 194));
    splash->show();
    qApp->installEventFilter(this);
}

void CQuorvaVisualApp::DismissSplash()
{
    if (splash) {
        qApp->removeEventFilter(this);
        // The splash may be the very receiver of the event being filtered: it goes once
        // that event is done with.
        splash->hide();
        splash->deleteLater();
        dismissedSplash = splash;
        splash = nullptr;
        if (frame) {
            frame->update();
        }
    }
}

bool CQuorvaVisualApp::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        DismissSplash();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CQuorvaVisualApp::UpdateIdleDriver()
{
    const bool playing = document && document->Playing() && frame && frame->CurrentViewWindow() != nullptr;
    if ((splash || playing) && !idleTimer.isActive()) {
        idleTimer.start();
    }
}

void CQuorvaVisualApp::OnIdle()
{
    bool moreIdle = false;
    if (splash) {
        if (sinceStartUp.elapsed() > splashMs) {
            DismissSplash();
        } else {
            moreIdle = true;
        }
    }
    if (document && frame->CurrentViewWindow() != nullptr && document->OnIdle()) {
        moreIdle = true;
    }
    if (!moreIdle) {
        idleTimer.stop();
        frame->RequestRefresh();
    }
}

// ---- the open project ---------------------------------------------------------------------

QString CQuorvaVisualApp::DocumentTitle() const
{
    if (!document || document->PathName().empty()) {
        return QStringLiteral("Untitled");
    }
    return QFileInfo(QString::fromStdString(document->PathName())).fileName();
}

void CQuorvaVisualApp::InstallProject(std::unique_ptr<QtHost> newHost, std::unique_ptr<CQuorvaDoc> newDocument)
{
    host = std::move(newHost);
    document = std::move(newDocument);
    host->Attach(document.get());
    document->AddView(frame.get());
    frame->ShowProjectMenus(true);
    const ViewKind& first = ViewKinds().front();
    frame->CreateViewWindow(*document, first.id, first.defaultSize);
    frame->RequestRefresh();
}

void CQuorvaVisualApp::DestroyProject()
{
    frame->DestroyViewWindows();
    document->RemoveView(frame.get());
    document->OnCloseDocument();
    document.reset();
    host.reset();
    frame->ShowProjectMenus(false);
    frame->RequestRefresh();
}

bool CQuorvaVisualApp::SaveModified()
{
    if (!document || !document->IsModified()) {
        return true;
    }
    switch (Prompts().AskSaveChanges(frame.get(), DocumentTitle())) {
    case SaveAnswer::Save:
        return OnFileSave();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool CQuorvaVisualApp::CloseProject(bool ask)
{
    if (!document) {
        return true;
    }
    if (ask && !SaveModified()) {
        return false;
    }
    DestroyProject();
    return true;
}

bool CQuorvaVisualApp::ViewWindowClosing(CChildFrame* window)
{
    if (!document) {
        return true;
    }
    const auto windows = frame->MdiArea()->subWindowList();
    const bool others = std::any_of(windows.begin(), windows.end(),
                                    [window](QMdiSubWindow* other) { return other != window && !other->isHidden(); });
    if (others) {
        return true;
    }
    if (!SaveModified()) {
        return false;
    }
    // The window is still inside its close handling: take the project down right after.
    QMetaObject::invokeMethod(this, [this] { CloseProject(false); }, Qt::QueuedConnection);
    return false;
}

bool CQuorvaVisualApp::FrameClosing()
{
    if (!CloseProject(true)) {
        return false;
    }
    DismissSplash();
    return true;
}

bool CQuorvaVisualApp::NewProject()
{
    auto newHost = std::make_unique<QtHost>(*this, *frame);
    auto newDocument = std::make_unique<CQuorvaDoc>(*newHost);
    if (!newDocument->OnNewDocument()) {
        return false;
    }
    InstallProject(std::move(newHost), std::move(newDocument));
    return true;
}

void CQuorvaVisualApp::OnFileNew()
{
    if (CloseProject(true)) {
        NewProject();
    }
}

void CQuorvaVisualApp::OnFileOpen()
{
    FileRequest request;
    request.title = QStringLiteral("Open");
    request.filter = projectFilter;
    request.defaultSuffix = QStringLiteral("qvp");
    if (const std::optional<QString> path = Prompts().ChooseFile(frame.get(), request)) {
        OpenProject(*path);
    }
}

bool CQuorvaVisualApp::OpenProject(const QString& path)
{
    if (!CloseProject(true)) {
        return false;
    }
    auto newHost = std::make_unique<QtHost>(*this, *frame);
    auto newDocument = std::make_unique<CQuorvaDoc>(*newHost);
    const std::string fullPath = QFileInfo(path).absoluteFilePath().toStdString();
    if (!newDocument->OnOpenDocument(fullPath)) {
        frame->RequestRefresh();
        return false;
    }
    InstallProject(std::move(newHost), std::move(newDocument));
    recent.Add(fullPath);
    frame->UpdateRecentItems();
    return true;
}

void CQuorvaVisualApp::OnOpenRecent(int index)
{
    const auto position = static_cast<std::size_t>(index);
    if (index < 0 || position >= recent.Entries().size()) {
        return;
    }
    const QString path = QString::fromStdString(recent.Entries()[position]);
    if (!CloseProject(true)) {
        return;
    }
    if (!OpenProject(path)) {
        recent.Remove(position);  // a project that does not open leaves the list
        frame->UpdateRecentItems();
    }
}

void CQuorvaVisualApp::OnFileClose()
{
    CloseProject(true);
}

bool CQuorvaVisualApp::OnFileSave()
{
    if (!document) {
        return false;
    }
    if (document->PathName().empty()) {
        return OnFileSaveAs();
    }
    const bool saved = document->OnSaveDocument(document->PathName());
    if (saved) {
        recent.Add(document->PathName());
        frame->UpdateRecentItems();
    }
    frame->RequestRefresh();
    return saved;
}

bool CQuorvaVisualApp::OnFileSaveAs()
{
    if (!document) {
        return false;
    }
    FileRequest request;
    request.title = QStringLiteral("Save As");
    request.save = true;
    request.filter = projectFilter;
    request.defaultSuffix = QStringLiteral("qvp");
    if (!document->PathName().empty()) {
        const QFileInfo current(QString::fromStdString(document->PathName()));
        request.folder = current.absolutePath();
        request.name = current.fileName();
    } else {
        request.name = DocumentTitle() + QStringLiteral(".qvp");
    }
    const std::optional<QString> path = Prompts().ChooseFile(frame.get(), request);
    if (!path) {
        return false;
    }
    const std::string fullPath = QFileInfo(*path).absoluteFilePath().toStdString();
    const bool saved = document->OnSaveDocument(fullPath);
    if (saved) {
        recent.Add(fullPath);
        frame->UpdateRecentItems();
    }
    frame->RequestRefresh();
    return saved;
}

void CQuorvaVisualApp::OnAppExit()
{
    frame->close();
}

void CQuorvaVisualApp::OnAbout()
{
    QMessageBox about(frame.get());
    about.setWindowTitle(QStringLiteral("About Kinovo"));
    about.setIconPixmap(QIcon(QStringLiteral(":/kinovo/icons/kinovo.svg")).pixmap(64, 64));
    about.setTextFormat(Qt::RichText);
    about.setText(QStringLiteral("<h3>Kinovo %1</h3>"
                                 "<p>Simulation and animation of mechanical multibody systems.</p>")
                      .arg(QStringLiteral(KINOVO_VERSION)));
    about.setInformativeText(QStringLiteral(
        "<p>Written by the Kinovo developers for Kolvrig.</p>"
        "<p>Built with Qt (LGPL-3.0), SUNDIALS (BSD-3-Clause) and matio (BSD-2-Clause). "
        "The sources are MIT-licensed%1</p>")
#ifdef KINOVO_WITH_VIDEO
        .arg(QStringLiteral("; this build links FFmpeg's GPL-enabled libraries for video export and is "
                            "distributed under the GPL's terms.")));
#else
        .arg(QStringLiteral(", and so is this build.")));
#endif
    about.setStandardButtons(QMessageBox::Ok);
    about.exec();
}

void CQuorvaVisualApp::OnHelp()
{
    if (document && frame->CurrentViewWindow() != nullptr) {
        frame->OpenViewWindow(ViewKindId::Documentation, ViewKindOf(ViewKindId::Documentation).defaultSize);
    } else {
        ShowGuideWindow();
    }
}

// The guide without a project: a window of its own beside the main window, kept for the
// next F1 (the desktop may have no browser to hand it to).
void CQuorvaVisualApp::ShowGuideWindow()
{
    if (!guideWindow) {
        guideWindow = new CHtmlHelp(*settings, frame.get());
        guideWindow->setObjectName(QStringLiteral("guideWindow"));
        guideWindow->setWindowFlag(Qt::Window);
        guideWindow->setAttribute(Qt::WA_DeleteOnClose);
        guideWindow->setWindowTitle(QStringLiteral("Kinovo - Documentation"));
        guideWindow->resize(760, 600);
        guideWindow->move(frame->geometry().topLeft() + QPoint(48, 48));
    }
    guideWindow->show();
    guideWindow->raise();
    guideWindow->activateWindow();
}
