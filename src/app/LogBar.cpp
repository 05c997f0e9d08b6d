#include "app/LogBar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>

namespace {

constexpr int initialWidth = 220;
constexpr int initialHeight = 200;
// The list scrolls sideways over at least this many pixels.
constexpr int scrollExtent = 4096;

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
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setTextElideMode(Qt::ElideNone);
    list->setWordWrap(false);
    // Each line's own width counts: with uniform sizes the first line's would do for all.
    list->setUniformItemSizes(false);
    list->setContextMenuPolicy(Qt::NoContextMenu);
    list->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, &CLogBar::copyStateChanged);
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
    auto* item = new QListWidgetItem(line);
    const QFontMetrics metrics(list->font());
    item->setSizeHint(QSize(std::max(scrollExtent, metrics.horizontalAdvance(line) + 2 * metrics.averageCharWidth()),
                            metrics.height()));
    list->addItem(item);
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

bool CLogBar::CanCopy() const
{
    // The focus widget of the main window, whether or not that window is active now.
    return list->window()->focusWidget() == list && !list->selectedItems().isEmpty();
}

void CLogBar::CopySelection()
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) {  // in the log's order, not the clicks'
        if (list->item(row)->isSelected()) {
            lines << list->item(row)->text();
        }
    }
    if (!lines.isEmpty()) {
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    }
}

bool CLogBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        emit copyStateChanged();
    }
    return QDockWidget::eventFilter(watched, event);
}

void CLogBar::BuildContextMenu()
{
    contextMenu = new QMenu(this);
    QAction* object = contextMenu->addAction(tr("&Object"));
    object->setData(objectCommandId);
    // There is no object bar to show.
    object->setEnabled(false);
    contextMenu->addSeparator();
    QAction* copy = contextMenu->addAction(tr("&Copy"));
    copy->setData(copyCommandId);
    connect(copy, &QAction::triggered, this, &CLogBar::CopySelection);
    QAction* clear = contextMenu->addAction(tr("C&lear"));
    connect(clear, &QAction::triggered, this, [this] {
        if (clearHandler) {
            clearHandler();
        } else {
            list->clear();
        }
    });
    QAction* save = contextMenu->addAction(tr("Save &Log..."));
    connect(save, &QAction::triggered, this, &CLogBar::saveRequested);
    contextMenu->addSeparator();
    QAction* docking = contextMenu->addAction(tr("Allow &Docking"));
    docking->setCheckable(true);
    connect(contextMenu, &QMenu::aboutToShow, this, [this, docking, copy, save] {
        docking->setChecked(!isFloating());
        copy->setEnabled(!list->selectedItems().isEmpty());
        save->setEnabled(list->count() > 0);
    });
    connect(docking, &QAction::triggered, this, [this](bool docked) { setFloating(!docked); });
    QAction* hide = contextMenu->addAction(tr("&Hide"));
    connect(hide, &QAction::triggered, this, &QWidget::hide);
}

void CLogBar::contextMenuEvent(QContextMenuEvent* event)
{
    contextMenu->popup(event->globalPos());
    event->accept();
}
