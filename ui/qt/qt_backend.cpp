/*
 * Carries out the toolkit operations with Qt widgets: one main window, at most one loaded dialog,
 * and a help window made when first needed. What happens in the main window is queued as pairs of
 * type and command id, which NextEvent hands out oldest first. A dialog is loaded, filled, shown
 * and read back before it is unloaded, since its field values live in its widgets. The menu,
 * status bar and field calls do nothing, or return an empty value, when their window or dialog
 * does not exist.
 */
#include "ui/qt/qt_backend.hpp"
#include "toolkit/dialogs/dialogs.hpp"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <clocale>
#include <stdexcept>
#include <string>

#include "ui/qt/file_selector.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/message_box.hpp"
#include "ui/qt/qt_text.hpp"
#include "ui/qt/resource_dialog.hpp"
#include "toolkit/field_values.hpp"
#include "toolkit/resources.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

// A value outside the four known icons gives a box without an icon rather than an error.
QMessageBox::Icon IconOf(int icon) {
    switch (icon) {
        case kIconStop:
            return QMessageBox::Critical;
        case kIconQuestion:
            return QMessageBox::Question;
        case kIconExclamation:
            return QMessageBox::Warning;
        case kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Both centres are on the same scale, so their difference is the top left corner: a 400 by 300
// window over a 1000 by 800 area at (0, 0) gives (499, 399) - (199, 149) = (300, 250).
void CentreOver(QWidget& window, const QRect& area) { window.move(area.center() - window.rect().center()); }

// Each call makes a fresh object for the same store. It lasts for one statement in the callers,
// and its destructor writes out what was set.
QSettings StoredSettings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Waymarkshift", "waymarkshift"); }

// The window's size as the user last left it: "WIDTHxHEIGHT".
constexpr std::string_view kWindowSizeKey = "window/size";

}  // namespace

QtBackend::QtBackend() {
    // Qt aborts the process when a widget is made without a QApplication, so a wrong order of
    // construction is reported here first, as an exception.
    if (QApplication::instance() == nullptr) throw std::logic_error("QtBackend needs a QApplication");
    // Qt took the user's locale for the whole process; numbers are written in
    // the C locale whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
}

// Defined here because the header only declares the window classes, and unique_ptr needs them
// complete to delete them. Members go in reverse order: the dialog before the main window that is
// its parent, and the event queue last, after the window that writes to it.
QtBackend::~QtBackend() = default;

void QtBackend::queueEvent(int type, int commandId) { events_.emplace_back(type, commandId); }

// Leaves both arguments untouched when the queue is empty.
bool QtBackend::takeQueuedEvent(int& type, int& commandId) {
    if (events_.empty()) return false;
    type = events_.front().first;
    commandId = events_.front().second;
    events_.pop_front();
    return true;
}

void QtBackend::beep() {
    ++beeps_;
    QApplication::beep();
}

// A box opened while a dialog is up must belong to that dialog, or it could end up behind it. The
// result is null before the main window opens and after it closes, which makes the box a window of
// its own.
QWidget* QtBackend::ownerWindow() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow_.get();
}

// ---------------------------------------------------------------- main window

void QtBackend::StartToolkit() {
    QApplication::setApplicationName("Waymarkshift");
    QGuiApplication::setDesktopFileName("waymarkshift");
    if (const ResourceSet* resources = InstalledResources(); resources != nullptr && !resources->programIcon.empty()) {
        QPixmap icon;
        icon.loadFromData(resources->programIcon.data(), static_cast<uint>(resources->programIcon.size()), "PNG");
        QApplication::setWindowIcon(QIcon(icon));
    }
}

void QtBackend::OpenMainWindow(const MainWindowSpec& spec) {
    // The callback holds a bare pointer to this backend; that works because the backend owns the
    // window and destroys it before its event queue.
    mainWindow_ = std::make_unique<MainWindow>(spec, [this](int type, int commandId) { queueEvent(type, commandId); });
    if (onMainWindowOpened) onMainWindowOpened(*mainWindow_);
    // A window the user may resize opens at the size it was last closed at,
    // kept within the screen.
    if ((spec.style & kStyleFixedBorder) == 0) {
        // With nothing stored yet, toSize() gives an invalid size of -1 by -1, which restoreSize
        // receives as it is.
        mainWindow_->restoreSize(StoredSettings().value(QString::fromUtf8(kWindowSizeKey)).toSize());
    }
    mainWindow_->show();
}

void QtBackend::SetStatusBarParts(const std::vector<int>& rightEdges) {
    if (mainWindow_) mainWindow_->setStatusParts(rightEdges);
}

void QtBackend::SetStatusText(int part, std::string_view text) {
    if (mainWindow_) mainWindow_->setStatusText(part, ShownText(text));
}

void QtBackend::LoadToolbar(int toolbarId) {
    // An id without a toolbar description leaves the window as it was.
    const ToolbarDescription* toolbar = FindToolbar(toolbarId);
    if (mainWindow_ && toolbar != nullptr) mainWindow_->loadToolbar(*toolbar);
}

void QtBackend::SetMenuCheck(int itemId, bool on) {
    if (mainWindow_) mainWindow_->setMenuCheck(itemId, on);
}

// Events already queued are handed out without running Qt's loop, so one pass through Qt that
// queues three events serves three calls.
void QtBackend::NextEvent(int& type, int& commandId) {
    while (events_.empty()) {
        if (!mainWindow_) {
            // No window, so no event can come: ask to close.
            type = kEventCloseRequest;
            commandId = 0;
            return;
        }
        // Sleeps until Qt has something to do. Qt may wake for work that queues nothing, such as a
        // timer, hence the surrounding loop.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents leaves deleteLater() requests alone, and no outer exec() loop runs here to
        // serve them; without this line such objects would pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    takeQueuedEvent(type, commandId);
}

void QtBackend::ClearTextArea() {
    if (mainWindow_) mainWindow_->textArea()->clear();
}

void QtBackend::DrawTextAt(int x, int y, std::string_view text) {
    if (mainWindow_) mainWindow_->textArea()->draw(x, y, ShownText(text));
}

void QtBackend::AddToLogHistory(std::string_view line) {
    if (mainWindow_) mainWindow_->textArea()->addLine(ShownText(line));
}

void QtBackend::CloseMainWindow() {
    // The dialog is a Qt child of the main window but is owned by dialog_. It has to go first, or
    // the window would delete it and dialog_ would delete it again.
    dialog_.reset();
    if (!mainWindow_) return;
    const QRect normal = mainWindow_->normalGeometry();
    // The normal geometry is the size outside the maximized or full screen state, so closing a
    // maximized window does not store the size of the screen.
    StoredSettings().setValue(QString::fromUtf8(kWindowSizeKey), normal.isValid() ? normal.size() : mainWindow_->size());
    // Must come before close(): until then a close is only a request, queued for the program to
    // answer.
    mainWindow_->allowClose();
    mainWindow_->close();
    mainWindow_.reset();
}

// ---------------------------------------------------------------- boxes and help

void QtBackend::ShowMessageBox(int, int icon, int, std::string_view text, std::string_view title) {
    // The only button set the program uses is OK alone, which is also the default.
    ShowPlainMessage(ownerWindow(), IconOf(icon), ShownText(title), ShownText(text).replace('\r', '\n'));
}

void QtBackend::ShowHelp(std::string_view helpFile) {
    // A blank name is the way to close the help: the window is destroyed, and the next call with a
    // file makes a new one.
    if (IsBlank(helpFile)) {
        help_.reset();
        return;
    }
    const QString path = PathToQString(TrimRight(helpFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowPlainMessage(ownerWindow(), QMessageBox::Warning, "Help",
                         "Cannot open the help file\n" + path + "\n" + file.errorString());
        // A help window that is already open keeps its earlier text.
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    if (!help_) {
        // Made without a parent, so it is a separate window that the main window does not delete.
        // Closing it only hides it, and the next call fills and shows the same one.
        help_ = std::make_unique<QTextBrowser>();
        help_->setObjectName("helpWindow");
        help_->setWindowTitle("Waymarkshift Help");
        // A clicked link must not replace the help text with another document.
        help_->setOpenLinks(false);
        help_->resize(640, 560);
    }
#if QT_CONFIG(textmarkdownreader)
    help_->setMarkdown(text);
#else
    help_->setPlainText(text);
#endif
    help_->show();
    // show() does nothing for a window that is already visible, so it is also brought to the front
    // and given the focus.
    help_->raise();
    help_->activateWindow();
}

void QtBackend::SetWindowTitle(std::string_view title) {
    if (mainWindow_) mainWindow_->setWindowTitle(ShownText(title));
}

void QtBackend::SetCommandEnabled(int commandId, bool on) {
    if (!mainWindow_) return;
    // A command id without an action is skipped.
    if (QAction* action = mainWindow_->commandAction(commandId)) action->setEnabled(on);
}

void QtBackend::SetMenuList(int listId, const std::vector<std::string>& entries) {
    if (!mainWindow_) return;
    QStringList texts;
    // The entries are decoded as file names, in the file system's encoding, and not by ShownText.
    for (const std::string& entry : entries) texts << PathToQString(entry);
    mainWindow_->setMenuList(listId, texts);
}

UnsavedAnswer QtBackend::AskToSaveChanges(std::string_view text, std::string_view title) {
    // Escape and the box's close button answer Cancel.
    const QMessageBox::StandardButton answer =
        ShowPlainMessage(ownerWindow(), QMessageBox::Warning, ShownText(title), ShownText(text).replace('\r', '\n'),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return UnsavedAnswer::Save;
    if (answer == QMessageBox::Discard) return UnsavedAnswer::Discard;
    // Whatever is neither Save nor Discard counts as Cancel, so unsaved work is never dropped by a
    // doubtful answer.
    return UnsavedAnswer::Cancel;
}

// ---------------------------------------------------------------- dialogs

void QtBackend::LoadDialog(int dialogId) {
    const DialogDescription* description = FindDialog(dialogId);
    // Every dialog the program loads is in its resources; a missing one is a
    // fault of the build, never of the user's input.
    if (description == nullptr) throw std::logic_error("no resource for dialog " + std::to_string(dialogId));
    // A dialog still loaded is replaced, and its field values go with it.
    dialog_ = std::make_unique<ResourceDialog>(*description, [this] { beep(); }, mainWindow_.get());
}

bool QtBackend::ShowModalDialog() {
    if (!dialog_) return false;
    if (mainWindow_ && mainWindow_->isVisible()) {
        CentreOver(*dialog_, mainWindow_->frameGeometry());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        CentreOver(*dialog_, screen->availableGeometry());
    }
    // The field holding the focus on opening has its whole text selected, so
    // that typing replaces it.
    if (auto* field = qobject_cast<QLineEdit*>(dialog_->focusWidget())) field->selectAll();
    // exec() runs its own event loop until the dialog ends. Events the main window queues
    // meanwhile stay in the queue for the next NextEvent. The dialog itself stays loaded, so its
    // fields can still be read.
    return dialog_->exec() == QDialog::Accepted;
}

void QtBackend::UnloadDialog() { dialog_.reset(); }

void QtBackend::SetFieldText(int fieldId, std::string_view text) {
    if (dialog_) dialog_->setFieldText(fieldId, text);
}

std::string QtBackend::GetFieldText(int fieldId) { return dialog_ ? dialog_->fieldText(fieldId) : std::string(); }

// Numbers travel as text: the field's own rules are applied by setFieldText, and GetFieldInteger
// parses whatever text the field then holds.
void QtBackend::SetFieldInteger(int fieldId, std::int32_t value) { SetFieldText(fieldId, IntegerFieldText(value)); }

std::int32_t QtBackend::GetFieldInteger(int fieldId) { return IntegerFieldValue(GetFieldText(fieldId)); }

void QtBackend::SetFieldReal(int fieldId, float value, std::string_view displayFormat) {
    SetFieldText(fieldId, RealFieldText(value, displayFormat));
}

float QtBackend::GetFieldReal(int fieldId) { return RealFieldValue(GetFieldText(fieldId)); }

void QtBackend::SetFieldChoice(int fieldId, int entry) {
    if (dialog_) dialog_->setFieldChoice(fieldId, entry);
}

// Entries count from 1, so 0 stands for no choice.
int QtBackend::GetFieldChoice(int fieldId) { return dialog_ ? dialog_->fieldChoice(fieldId) : 0; }

// ---------------------------------------------------------------- files

void QtBackend::SelectFile(std::string_view filter, FileDialogMode mode, std::string& path, std::string_view title) {
    // The outcome is kept for LastDialogResult, 1 when a file was chosen and 0 otherwise.
    lastDialogResult_ = RunFileSelector(ownerWindow(), filter, mode, path, title) ? 1 : 0;
}

int QtBackend::LastDialogResult() { return lastDialogResult_; }

DroppedFiles QtBackend::TakeDroppedFiles() { return mainWindow_ ? mainWindow_->takeDrop() : DroppedFiles{}; }

// A key that was never written reads as an empty string, the same as one stored empty.
std::string QtBackend::ReadSetting(std::string_view key) {
    // Values are bytes (file names need not be UTF-8).
    return StoredSettings().value(QString::fromUtf8(key)).toByteArray().toStdString();
}

void QtBackend::WriteSetting(std::string_view key, std::string_view value) {
    // The length is passed along because a string_view need not end in a zero byte. Keys share one
    // store with the window's size, so "window/size" is taken.
    StoredSettings().setValue(QString::fromUtf8(key), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

}  // namespace wms
