#pragma once
// The main window of the Qt backend: the menu and toolbar built from their
// resource descriptions, the two-part status bar, and the client area that
// draws the display list of DrawTextAt.

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/resources.hpp"
#include "toolkit/dialogs/dialogs.hpp"

class QAction;
class QLabel;

namespace wms {

// Receives the window's events: (type, command id) as NextEvent returns them.
using EventSink = std::function<void(int type, int commandId)>;

// The client area: the progress log. The program draws the log's lines at
// positions in window units (0 to 9999 across and down), kept as the display
// list; the user sees every line added since the program started, in a text
// view that can be selected, copied and scrolled back.
class TextArea : public QPlainTextEdit {
public:
    struct Item {
        int x = 0;
        int y = 0;
        QString text;
    };

    TextArea(EventSink sink, QWidget* parent);

    void clear();
    void draw(int x, int y, QString text);
    const std::vector<Item>& items() const { return items_; }
    // The lines the log holds now, top to bottom, one a line.
    QString text() const;
    // Adds a line to the view; it follows new lines unless the user scrolled back.
    void addLine(const QString& line);
    // Puts the selected text on the clipboard, or every line when nothing is selected.
    void copyLog();

    // Where a point in window units lands in the widget, in pixels.
    QPoint toPixels(int x, int y) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void changed();
    // After a paint of the view; whole: all of it was painted.
    void painted(bool whole);

    EventSink sink_;
    std::vector<Item> items_;
    bool ownPaintPending_ = false;  // a repaint the program asked for itself
    int lines_ = 0;                 // lines added to the view
};

// The status bar's parts side by side; each part ends at its right edge in
// window units of the bar's width (-1: at the end).
class StatusParts : public QWidget {
public:
    explicit StatusParts(QWidget* parent);

    void setParts(const std::vector<int>& rightEdges);
    void setText(int part, const QString& text);  // part 1-based
    QString text(int part) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    std::vector<int> edges_;
    std::vector<QLabel*> labels_;
    std::vector<QString> texts_;  // the whole texts; a label shows what fits
};

class MainWindow : public QMainWindow {
public:
    MainWindow(const MainWindowSpec& spec, EventSink sink);

    TextArea* textArea() const { return textArea_; }
    void loadToolbar(const ToolbarDescription& toolbar);
    void setMenuCheck(int commandId, bool on);
    void setStatusParts(const std::vector<int>& rightEdges);
    void setStatusText(int part, const QString& text);
    QString statusText(int part) const;
    // Fills a menu list (a submenu with a listId): entry n sends listId + n; an
    // empty list shows its submenu disabled.
    void setMenuList(int listId, const QStringList& entries);
    // The action of a command id (menu item and toolbar button share it), or nullptr.
    QAction* commandAction(int commandId) const;
    // Shows views of the table with the log: `below` under it and `beside` to
    // the right of both, in splitters the user can drag. The log keeps its
    // size, and the window grows around them.
    void addViews(QWidget* below, QWidget* beside);
    // Lets the next close request through (CloseMainWindow).
    void allowClose() { closeAllowed_ = true; }
    // The size the user last left the window at: it opens at that size rather
    // than around the client area's given size (kept within the screen).
    void restoreSize(QSize size);
    // The oldest drop of files not yet taken (after a kEventFilesDropped event).
    DroppedFiles takeDrop();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAction* actionFor(int commandId, const QString& text);
    void buildMenu(const MenuDescription& menu);
    void addMenuItems(QMenu* menu, const std::vector<MenuItemDescription>& items);
    // Sizes the window so that the client area has its given size, and centres it.
    void fitClientArea();

    EventSink sink_;
    QSize clientSize_;
    bool fixedBorder_ = false;
    bool centred_ = false;
    QSize normalSize_;
    QSize restoredSize_;
    bool closeAllowed_ = false;
    TextArea* textArea_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QMenu*> lists_;  // the submenus of menu lists, by list id
    std::map<int, bool> checks_;  // the check marks the program set
    StatusParts* statusParts_ = nullptr;
    std::deque<DroppedFiles> drops_;
};

}  // namespace wms
