#include "app/LogBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>

namespace {

constexpr int initialWidth = 220;
constexpr int initialHeight = 200;

// The list with the size the bar starts with.
class LogList : public QListWidget {
public:
    using QListWidget::QListWidget;
    void SetSizeHint(QSize size)
    {
        hint = size;
        updateGeometry();
    }
    QSize sizeHint() const override { return hint; }

private:
    QSize hint{initialWidth, initialHeight};
};

QFont LogFont()
{
    QFont font(QStringLiteral("Courier"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

} // namespace

CLogBar::CLogBar(QWidget* parent) : QDockWidget(tr("Log Output"), parent)
{
    setObjectName(QString::number(commandId));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    toggleViewAction()->setText(tr("&Log"));
    toggleViewAction()->setData(commandId);

    list = new LogList(this);
    list->setObjectName(QStringLiteral("logList"));
    list->setFont(LogFont());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformItemSizes(true);
    list->setContextMenuPolicy(Qt::NoContextMenu);
    setWidget(list);
    FitToInitialSize();
    connect(this, &QDockWidget::topLevelChanged, this, &CLogBar::FitToInitialSize);
    resize(initialWidth, initialHeight);
    BuildContextMenu();
}

// The bar as a whole, its title included, starts 220 x 200: the list gets what the title
// and frame leave, which differs between docked and floating.
void CLogBar::FitToInitialSize()
{
    auto* logList = static_cast<LogList*>(list);
    const QSize frame = QDockWidget::sizeHint() - logList->sizeHint();
    logList->SetSizeHint(QSize(initialWidth, initialHeight) - frame);
}

bool CLogBar::event(QEvent* event)
{
    const bool handled = QDockWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        FitToInitialSize();
    }
    return handled;
}

void CLogBar::AddLine(const std::string& line)
{
    // Queued even on the GUI thread, so that lines keep the order the buffer gave them.
    QMetaObject::invokeMethod(this, [this, text = QString::fromStdString(line)] { AppendLine(text); },
                              Qt::QueuedConnection);
}

void CLogBar::ClearLines()
{
    QMetaObject::invokeMethod(this, [this] { list->clear(); }, Qt::QueuedConnection);
}

void CLogBar::AppendLine(const QString& line)
{
    while (list->count() >= static_cast<int>(SWinBuf::maxLines)) {
        delete list->takeItem(0);
    }
    list->addItem(line);
    ScrollToShow(list->count() - 1);
}

// v whole lines fit; the added line k becomes the bottom one once the lines no longer
// fit (top line k − v + 1), and until then the list shows its first line.
void CLogBar::ScrollToShow(int addedLine)
{
    const int lineHeight = list->sizeHintForRow(0);
    const int visibleLines = lineHeight > 0 ? list->viewport()->height() / lineHeight : 0;
    const int top = addedLine >= visibleLines ? addedLine - visibleLines + 1 : 0;
    list->scrollToItem(list->item(std::max(top, 0)), QAbstractItemView::PositionAtTop);
}

void CLogBar::BuildContextMenu()
{
    contextMenu = new QMenu(this);
    QAction* object = contextMenu->addAction(tr("&Object"));
    object->setData(objectCommandId);
    // There is no object bar to show.
    object->setEnabled(false);
    contextMenu->addSeparator();
    QAction* docking = contextMenu->addAction(tr("Allow &Docking"));
    docking->setCheckable(true);
    connect(contextMenu, &QMenu::aboutToShow, docking, [this, docking] { docking->setChecked(!isFloating()); });
    connect(docking, &QAction::triggered, this, [this](bool docked) { setFloating(!docked); });
    QAction* hide = contextMenu->addAction(tr("&Hide"));
    connect(hide, &QAction::triggered, this, &QWidget::hide);
}

void CLogBar::contextMenuEvent(QContextMenuEvent* event)
{
    contextMenu->popup(event->globalPos());
    event->accept();
}
