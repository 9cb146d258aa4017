#include "ui/qt/main_window.hpp"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "ui/qt/qt_text.hpp"

namespace wms {

namespace {

constexpr int kWindowUnits = 10000;

Qt::WindowFlags FlagsOf(unsigned style) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & kStyleSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kStyleMinButton) flags |= Qt::WindowMinimizeButtonHint;
    if (style & kStyleMaxButton) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

bool Maximised(const QWidget& window) {
    return (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

}  // namespace

// ---------------------------------------------------------------- TextArea

TextArea::TextArea(EventSink sink, QWidget* parent) : QPlainTextEdit(parent), sink_(std::move(sink)) {
    setObjectName("textArea");
    setAccessibleName("Log");
    setReadOnly(true);
    // The text can be selected with the mouse and with Shift and the arrow keys.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The colours of a text box in the desktop's theme: white and black in a
    // light one, dark and light in a dark one.
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    // Copy (Ctrl+C while the log has the focus: a click or Tab gives it) and
    // Select All, also in the log's context menu.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addLogAction = [this](const char* label, const char* name, QKeySequence::StandardKey key) {
        auto* action = new QAction(label, this);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        addAction(action);
        return action;
    };
    connect(addLogAction("&Copy", "copyLog", QKeySequence::Copy), &QAction::triggered, this, &TextArea::copyLog);
    connect(addLogAction("Select &All", "selectAllLog", QKeySequence::SelectAll), &QAction::triggered, this,
            &QPlainTextEdit::selectAll);
}

QString TextArea::text() const {
    QStringList lines;
    for (const Item& item : items_) lines << item.text;
    return lines.join('\n');
}

void TextArea::clear() {
    items_.clear();
    changed();
}

void TextArea::draw(int x, int y, QString text) {
    items_.push_back({x, y, std::move(text)});
    changed();
}

void TextArea::changed() {
    // What assistive tools read besides the view's text: the log's lines now.
    setAccessibleDescription(text());
    ownPaintPending_ = true;
    viewport()->update();
}

void TextArea::addLine(const QString& line) {
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    const int horizontal = horizontalScrollBar()->value();
    // Appended at the end whatever the user selected; the selection stays.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    if (lines_++ > 0) end.insertBlock();
    end.insertText(line);
    if (following) bar->setValue(bar->maximum());
    horizontalScrollBar()->setValue(horizontal);
    ownPaintPending_ = true;
}

void TextArea::copyLog() {
    const QTextCursor cursor = textCursor();
    QGuiApplication::clipboard()->setText(cursor.hasSelection() ? cursor.selection().toPlainText() : toPlainText());
}

void TextArea::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copyLog();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QPoint TextArea::toPixels(int x, int y) const {
    return {static_cast<int>(static_cast<long long>(x) * width() / kWindowUnits),
            static_cast<int>(static_cast<long long>(y) * height() / kWindowUnits)};
}

void TextArea::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    painted(event->rect().contains(viewport()->rect()));
}

void TextArea::painted(bool whole) {
    // A paint of the whole log the program did not ask for means the window
    // was uncovered: the program hears of it as a repaint event (and redraws
    // its log). The cursor's blinking repaints only its own small part.
    if (ownPaintPending_) {
        ownPaintPending_ = false;
    } else if (whole) {
        sink_(kEventRepaint, 0);
    }
}

void TextArea::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    if (isVisible()) sink_(kEventResize, 0);
}

// ---------------------------------------------------------------- StatusParts

StatusParts::StatusParts(QWidget* parent) : QWidget(parent) {
    setObjectName("statusParts");
    // The small type of a status bar, the size of the dialogs' type.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
}

void StatusParts::setParts(const std::vector<int>& rightEdges) {
    for (QLabel* label : labels_) delete label;
    labels_.clear();
    edges_ = rightEdges;
    texts_.assign(rightEdges.size(), QString());
    for (std::size_t i = 0; i < rightEdges.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("statusPart%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setIndent(0);
        label->show();
        labels_.push_back(label);
    }
    // As tall as a label; a text longer than its part is cut off rather than
    // widening the window.
    setMinimumHeight(labels_.empty() ? 0 : labels_.front()->sizeHint().height());
    layoutParts();
}

void StatusParts::setText(int part, const QString& text) {
    if (part < 1 || static_cast<std::size_t>(part) > labels_.size()) return;
    texts_[static_cast<std::size_t>(part - 1)] = text;
    labels_[static_cast<std::size_t>(part - 1)]->setToolTip(text.trimmed());
    layoutParts();
}

QString StatusParts::text(int part) const {
    if (part < 1 || static_cast<std::size_t>(part) > labels_.size()) return {};
    return texts_[static_cast<std::size_t>(part - 1)];
}

void StatusParts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void StatusParts::layoutParts() {
    constexpr int kGap = 2;
    int left = 0;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const int edge = edges_[i];
        const int right =
            edge < 0 ? width() : static_cast<int>(static_cast<long long>(edge) * width() / kWindowUnits);
        QLabel* label = labels_[i];
        label->setGeometry(left, 0, std::max(1, right - left - kGap), height());
        // A text too long for its part ends in an ellipsis; its tooltip shows it whole.
        const int room = label->contentsRect().width();
        label->setText(label->fontMetrics().elidedText(texts_[i], Qt::ElideRight, std::max(0, room)));
        left = right;
    }
}

// ---------------------------------------------------------------- MainWindow

MainWindow::MainWindow(const MainWindowSpec& spec, EventSink sink)
    : QMainWindow(nullptr, FlagsOf(spec.style)),
      sink_(std::move(sink)),
      clientSize_(spec.width, spec.height),
      fixedBorder_((spec.style & kStyleFixedBorder) != 0),
      centred_(spec.x < 0 || spec.y < 0) {
    setObjectName("mainWindow");
    setWindowTitle(ShownText(spec.title));
    setContextMenuPolicy(Qt::NoContextMenu);  // the toolbar stays
    textArea_ = new TextArea(sink_, this);
    setCentralWidget(textArea_);
    if (const MenuDescription* menu = FindMenu(spec.menuId)) buildMenu(*menu);
    statusBar()->setSizeGripEnabled(false);
    statusParts_ = new StatusParts(statusBar());
    statusBar()->addWidget(statusParts_, 1);
    if (!centred_) move(spec.x, spec.y);
    fitClientArea();
    setAcceptDrops(true);  // files dropped on the window are opened (Shift: appended)
}

QAction* MainWindow::actionFor(int commandId, const QString& text) {
    auto found = actions_.find(commandId);
    if (found != actions_.end()) {
        if (found->second->text().isEmpty()) found->second->setText(text);
        return found->second;
    }
    auto* action = new QAction(text, this);
    action->setObjectName(QString("command%1").arg(commandId));
    action->setIconVisibleInMenu(false);
    connect(action, &QAction::triggered, this, [this, commandId, action] {
        // Choosing an item never toggles its check mark by itself: the command sets it.
        auto check = checks_.find(commandId);
        if (check != checks_.end()) action->setChecked(check->second);
        sink_(kEventCommand, commandId);
    });
    actions_[commandId] = action;
    return action;
}

QAction* MainWindow::commandAction(int commandId) const {
    const auto found = actions_.find(commandId);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::buildMenu(const MenuDescription& menu) {
    for (const MenuItemDescription& entry : menu.menus) {
        QMenu* top = menuBar()->addMenu(ShownText(entry.text));
        addMenuItems(top, entry.items);
    }
}

void MainWindow::addMenuItems(QMenu* menu, const std::vector<MenuItemDescription>& items) {
    for (const MenuItemDescription& item : items) {
        if (item.commandId == 0) {
            QMenu* submenu = menu->addMenu(ShownText(item.text));
            if (item.listId != 0) {
                submenu->setObjectName(QString("menuList%1").arg(item.listId));
                lists_[item.listId] = submenu;
                setMenuList(item.listId, {});
            }
            addMenuItems(submenu, item.items);
            continue;
        }
        QAction* action = actionFor(item.commandId, ShownText(item.text));
        // Qt shows the key beside the item and runs the action from anywhere in the window.
        if (!item.shortcut.empty()) action->setShortcut(QKeySequence(ShownText(item.shortcut), QKeySequence::PortableText));
        menu->addAction(action);
        if (item.checked) setMenuCheck(item.commandId, true);
    }
}

void MainWindow::loadToolbar(const ToolbarDescription& toolbar) {
    QToolBar* bar = addToolBar(QString("Toolbar %1").arg(toolbar.id));
    bar->setObjectName(QString("toolbar%1").arg(toolbar.id));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(toolbar.imageSize, toolbar.imageSize));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    QPixmap strip;
    strip.loadFromData(toolbar.imageStrip.data(), static_cast<uint>(toolbar.imageStrip.size()), "PNG");
    int image = 0;
    for (const int commandId : toolbar.buttons) {
        if (commandId == kToolbarGap) {
            bar->addSeparator();
            continue;
        }
        QAction* action = actionFor(commandId, QString());
        action->setIcon(QIcon(strip.copy(image * toolbar.imageSize, 0, toolbar.imageSize, toolbar.imageSize)));
        ++image;
        const std::string_view tip = TooltipOf(commandId);
        if (!tip.empty()) action->setToolTip(ShownText(tip));
        bar->addAction(action);
        if (QWidget* button = bar->widgetForAction(action)) {
            button->setObjectName(QString("button%1").arg(commandId));
            // Assistive tools name a button by its tooltip, or by the name the resources give it.
            const auto name = InstalledResources()->buttonNames.find(commandId);
            if (tip.empty() && name != InstalledResources()->buttonNames.end()) {
                button->setAccessibleName(ShownText(name->second));
            }
        }
    }
    bar->show();  // Qt would show it only later, after the window's size is worked out
    fitClientArea();
}

void MainWindow::setMenuList(int listId, const QStringList& entries) {
    const auto found = lists_.find(listId);
    if (found == lists_.end()) return;
    QMenu* menu = found->second;
    menu->clear();
    for (int i = 0; i < entries.size(); ++i) {
        const int commandId = listId + 1 + i;
        // "&1 /home/me/pubs.asc": the digit is the entry's access key. An "&" in a
        // file name is doubled so that it shows as itself.
        QString text = entries[i];
        text.replace('&', "&&");
        auto* action = menu->addAction(i < 9 ? QString("&%1 %2").arg(i + 1).arg(text) : text);
        action->setObjectName(QString("command%1").arg(commandId));
        connect(action, &QAction::triggered, this, [this, commandId] { sink_(kEventCommand, commandId); });
    }
    menu->setEnabled(!entries.isEmpty());
}

void MainWindow::setMenuCheck(int commandId, bool on) {
    checks_[commandId] = on;
    if (QAction* action = commandAction(commandId)) {
        action->setCheckable(true);
        action->setChecked(on);  // the toolbar button of the same id shows pressed
    }
}

void MainWindow::setStatusParts(const std::vector<int>& rightEdges) { statusParts_->setParts(rightEdges); }

void MainWindow::setStatusText(int part, const QString& text) { statusParts_->setText(part, text); }

QString MainWindow::statusText(int part) const { return statusParts_->text(part); }

void MainWindow::addViews(QWidget* below, QWidget* beside) {
    takeCentralWidget();  // the log, kept
    auto* left = new QSplitter(Qt::Vertical);
    left->setObjectName("logSplitter");
    left->setChildrenCollapsible(false);
    left->addWidget(textArea_);
    left->addWidget(below);
    left->setStretchFactor(1, 1);
    auto* whole = new QSplitter(Qt::Horizontal);
    whole->setObjectName("viewSplitter");
    whole->setChildrenCollapsible(false);
    whole->addWidget(left);
    whole->addWidget(beside);
    whole->setStretchFactor(1, 1);
    setCentralWidget(whole);
    fitClientArea();
}

void MainWindow::fitClientArea() {
    // The client area has its given size and the window grows around it; the
    // client area may grow again when the window is maximised.
    textArea_->setFixedSize(clientSize_);
    if (layout() != nullptr) layout()->activate();
    adjustSize();
    if (restoredSize_.isValid() && !fixedBorder_) {
        QSize wanted = restoredSize_.expandedTo(minimumSizeHint());
        if (const QScreen* shown = screen()) wanted = wanted.boundedTo(shown->availableGeometry().size());
        resize(wanted);
    }
    normalSize_ = size();
    textArea_->setMinimumSize(0, 0);
    textArea_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (centred_) {
        const QRect screenArea = (screen() != nullptr ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
        move(screenArea.center() - rect().center());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        event->accept();
        return;
    }
    // The program decides: the request becomes an event, the window stays.
    event->ignore();
    sink_(kEventCloseRequest, 0);
}

namespace {

// The local files a drag carries, in its order; none for anything else.
std::vector<std::string> LocalFilesOf(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(PathFromQString(url.toLocalFile()));
    }
    return paths;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFilesOf(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = LocalFilesOf(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    drops_.push_back({std::move(paths), (event->modifiers() & Qt::ShiftModifier) != 0});
    sink_(kEventFilesDropped, 0);
}

void MainWindow::restoreSize(QSize size) {
    if (!size.isValid() || size.isEmpty()) return;
    restoredSize_ = size;
    fitClientArea();
}

DroppedFiles MainWindow::takeDrop() {
    if (drops_.empty()) return {};
    DroppedFiles drop = std::move(drops_.front());
    drops_.pop_front();
    return drop;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A fixed border: the window can be maximised, but any other size change
    // (dragging the border) is undone.
    if (fixedBorder_ && !Maximised(*this) && size() != normalSize_) {
        QTimer::singleShot(0, this, [this] {
            if (!Maximised(*this) && size() != normalSize_) resize(normalSize_);
        });
    }
}

}  // namespace wms
