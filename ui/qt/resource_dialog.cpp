#include "ui/qt/resource_dialog.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <vector>

#include "ui/qt/message_box.hpp"
#include "ui/qt/qt_text.hpp"
#include "toolkit/field_rules.hpp"
#include "toolkit/field_values.hpp"

namespace wms {

namespace {

// Cleans pasted or dropped text the way typed keys are cleaned (typed keys never
// reach it unclean: RuledField filters them first).
class FieldCleaner : public QValidator {
public:
    FieldCleaner(const ControlDescription& control, QObject* parent) : QValidator(parent), control_(control) {}

    State validate(QString& input, int& position) const override {
        const QString cleaned = ShownText(FieldTextFor(control_, FieldBytes(input)));
        if (cleaned != input) {
            input = cleaned;
            position = std::min(position, static_cast<int>(cleaned.size()));
        }
        return Acceptable;
    }

private:
    const ControlDescription& control_;
};

QString ObjectName(int id) { return QString("control%1").arg(id); }

// The program's line breaks (carriage returns) as Qt shows them.
QString WithLineBreaks(std::string_view text) { return ShownText(text).replace('\r', '\n'); }

// The closed height of a drop-down list, in dialog units; the resource's height
// also covers the dropped-down part.
constexpr int kClosedListHeight = 14;
// The height of one entry of a dropped-down list, in dialog units.
constexpr int kListEntryHeight = 8;

}  // namespace

// ---------------------------------------------------------------- RuledField

RuledField::RuledField(const ControlDescription& control, std::function<void()> beep, QWidget* parent)
    : QLineEdit(parent), control_(control), beep_(std::move(beep)) {
    setObjectName(ObjectName(control.id));
    if (control.rule.maxLength > 0) setMaxLength(static_cast<int>(control.rule.maxLength));
    setReadOnly(control.rule.readOnly);
    setAlignment(control.align == TextAlign::Centre ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    setValidator(new FieldCleaner(control, this));
}

void RuledField::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool plainKey = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (typed.size() != 1 || !typed[0].isPrint() || !plainKey) {
        QLineEdit::keyPressEvent(event);  // editing and moving keys, shortcuts
        return;
    }
    event->accept();
    const char16_t code = typed[0].unicode();
    const char character = code < 0x80 ? static_cast<char>(code) : '\0';  // the fields take ASCII only
    const auto remaining = static_cast<std::size_t>(text().size() - selectedText().size());
    const TypedKey key = TypeIntoField(control_, character, remaining);
    if (!key.accepted) {
        beep_();
        return;
    }
    insert(QString(QChar(key.shown)));
}

void RuledField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (onFocusLost) onFocusLost(this, event->reason());
}

// ---------------------------------------------------------------- ResourceDialog

ResourceDialog::ResourceDialog(const DialogDescription& description, std::function<void()> beep, QWidget* parent)
    : QDialog(parent), description_(description), beep_(std::move(beep)) {
    build();
}

ResourceDialog::~ResourceDialog() {
    // Hiding the dialog on the way out moves the focus; the fields must not call
    // back into a dialog that is being taken apart.
    for (const auto& [id, widget] : controls_) {
        if (auto* field = dynamic_cast<RuledField*>(widget)) field->onFocusLost = nullptr;
    }
}

void ResourceDialog::build() {
    setObjectName(QString("dialog%1").arg(description_.id));
    setWindowTitle(ShownText(description_.title));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (description_.systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);

    // The resource's font where this system has it, else the desktop's own
    // family at the resource's size.
    QFont font = QApplication::font();
    const QString family = ShownText(description_.fontFamily);
    if (QFontDatabase::hasFamily(family)) font.setFamily(family);
    font.setPointSize(description_.fontPoints);
    setFont(font);
    const QFontMetrics metrics(font);
    // The average width of the letters, rounded as dialog units always were.
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
    setFixedSize(unitsToPixelsX(description_.width), unitsToPixelsY(description_.height));

    QWidget* previous = nullptr;
    QWidget* first = nullptr;
    for (const ControlDescription& c : description_.controls) {
        QWidget* widget = createControl(c);
        placeControl(widget, c);
        // Screen readers read a field by its name; a label names the field before it.
        if (!c.name.empty()) widget->setAccessibleName(ShownText(c.name));
        if (auto* label = dynamic_cast<QLabel*>(widget); label != nullptr && previous != nullptr) {
            label->setBuddy(previous);
        }
        controls_[c.id] = widget;
        if (c.kind == ControlKind::GroupFrame) widget->lower();  // frames stand behind their fields
        if (!TakesFocus(c.kind)) continue;
        if (previous != nullptr) setTabOrder(previous, widget);
        if (first == nullptr) first = widget;
        previous = widget;
    }
    if (first != nullptr) first->setFocus(Qt::OtherFocusReason);
}

QWidget* ResourceDialog::createControl(const ControlDescription& c) {
    switch (c.kind) {
        case ControlKind::GroupFrame: {
            auto* frame = new QGroupBox(ShownText(c.text), this);
            frame->setObjectName(ObjectName(c.id));
            return frame;
        }
        case ControlKind::Label:
        case ControlKind::StaticText: {
            auto* label = new QLabel(this);
            label->setObjectName(ObjectName(c.id));
            label->setTextFormat(Qt::PlainText);
            label->setText(WithLineBreaks(c.text));
            if (c.align == TextAlign::Centre) label->setAlignment(Qt::AlignCenter);
            if (c.sunkenEdge) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setWordWrap(c.kind == ControlKind::StaticText);
            return label;
        }
        case ControlKind::TextField:
        case ControlKind::IntegerField:
        case ControlKind::RealField: {
            auto* field = new RuledField(c, beep_, this);
            field->onFocusLost = [this](RuledField* f, Qt::FocusReason reason) { fieldLostFocus(f, reason); };
            return field;
        }
        case ControlKind::EditableList: {
            auto* list = new QComboBox(this);
            list->setObjectName(ObjectName(c.id));
            list->setEditable(true);
            list->setInsertPolicy(QComboBox::NoInsert);
            list->setCompleter(nullptr);  // the typed text stays as typed
            for (const std::string_view entry : c.entries) list->addItem(ShownText(entry));
            list->setMaxVisibleItems(std::max(1, (c.height - kClosedListHeight) / kListEntryHeight));
            list->setCurrentIndex(-1);
            return list;
        }
        case ControlKind::OkButton:
        case ControlKind::CancelButton: {
            auto* button = new QPushButton(ShownText(c.text), this);
            button->setObjectName(ObjectName(c.id));
            button->setDefault(c.isDefault);
            // A click leaves the focus where it is, so the field being edited is
            // checked once, by accept(), and Cancel is never held up by it.
            button->setFocusPolicy(Qt::TabFocus);
            if (c.kind == ControlKind::OkButton) {
                connect(button, &QPushButton::clicked, this, &ResourceDialog::accept);
            } else {
                connect(button, &QPushButton::clicked, this, &ResourceDialog::reject);
            }
            return button;
        }
    }
    return new QWidget(this);
}

void ResourceDialog::placeControl(QWidget* widget, const ControlDescription& c) {
    const int x = unitsToPixelsX(c.x);
    const int y = unitsToPixelsY(c.y);
    if (c.kind == ControlKind::Label && c.width == 0) {
        widget->move(x, y);
        widget->adjustSize();
        return;
    }
    const int height = c.kind == ControlKind::EditableList ? kClosedListHeight : c.height;
    widget->setGeometry(x, y, unitsToPixelsX(c.width), unitsToPixelsY(height));
}

int ResourceDialog::unitsToPixelsX(int units) const { return (units * baseWidth_ + 2) / 4; }
int ResourceDialog::unitsToPixelsY(int units) const { return (units * baseHeight_ + 4) / 8; }

QWidget* ResourceDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void ResourceDialog::setFieldText(int id, std::string_view text) {
    QWidget* widget = control(id);
    if (auto* field = dynamic_cast<RuledField*>(widget)) {
        field->setText(ShownText(FieldTextFor(field->control(), text)));
    } else if (auto* list = dynamic_cast<QComboBox*>(widget)) {
        list->setCurrentIndex(-1);
        list->setEditText(ShownText(text));
    } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
        label->setText(WithLineBreaks(text));
    } else if (auto* button = dynamic_cast<QPushButton*>(widget)) {
        button->setText(ShownText(text));
    } else if (auto* frame = dynamic_cast<QGroupBox*>(widget)) {
        frame->setTitle(ShownText(text));
    }
}

std::string ResourceDialog::fieldText(int id) const {
    QWidget* widget = control(id);
    if (auto* field = dynamic_cast<QLineEdit*>(widget)) return FieldBytes(field->text());
    if (auto* list = dynamic_cast<QComboBox*>(widget)) return FieldBytes(list->currentText());
    if (auto* label = dynamic_cast<QLabel*>(widget)) return FieldBytes(label->text().replace('\n', '\r'));
    if (auto* button = dynamic_cast<QPushButton*>(widget)) return FieldBytes(button->text());
    if (auto* frame = dynamic_cast<QGroupBox*>(widget)) return FieldBytes(frame->title());
    return {};
}

void ResourceDialog::setFieldChoice(int id, int entry) {
    auto* list = dynamic_cast<QComboBox*>(control(id));
    if (list == nullptr) return;
    if (entry >= 1 && entry <= list->count()) {
        list->setCurrentIndex(entry - 1);
    } else {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
}

int ResourceDialog::fieldChoice(int id) const {
    auto* list = dynamic_cast<QComboBox*>(control(id));
    const ControlDescription* description = FindControl(description_, id);
    if (list == nullptr || description == nullptr) return 0;
    // An entry counts as selected while the list shows its text; typing changes the text.
    const int index = list->currentIndex();
    const int selected = (index >= 0 && list->currentText() == list->itemText(index)) ? index + 1 : 0;
    const std::vector<std::string> entries(description->entries.begin(), description->entries.end());
    return ChoiceFieldValue(selected, FieldBytes(list->currentText()), entries);
}

void ResourceDialog::fieldLostFocus(RuledField* field, Qt::FocusReason reason) {
    // While the focus is being given back, the field it leaves is not checked;
    // nor is anything when the whole window loses the focus or a menu pops up.
    if (closing_ || returningTo_ != nullptr) return;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    if (FieldMayLoseFocus(field->control(), FieldBytes(field->text()))) return;
    refuseToLeave(field);
}

void ResourceDialog::refuseToLeave(RuledField* field) {
    beep_();
    returningTo_ = field;
    // Qt is still moving the focus: give it back once that has finished.
    QTimer::singleShot(0, this, [this, target = QPointer<RuledField>(field)] {
        if (target) {
            target->setFocus(Qt::OtherFocusReason);
            target->selectAll();
        }
        returningTo_ = nullptr;
    });
}

bool ResourceDialog::fieldsInRange() {
    const ControlDescription* refused =
        FirstFieldOutOfRange(description_, [this](int id) { return fieldText(id); });
    if (refused == nullptr) return true;
    // Say which field holds what and what it takes, then put the user back in it.
    auto* field = dynamic_cast<RuledField*>(control(refused->id));
    returningTo_ = field;  // the box takes the focus: the field is not checked again on the way
    ShowPlainMessage(this, QMessageBox::Warning, windowTitle(), ShownText(OutOfRangeMessage(*refused)));
    returningTo_ = nullptr;
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    return false;
}

void ResourceDialog::accept() {
    if (returningTo_ != nullptr || !fieldsInRange()) return;
    closing_ = true;
    QDialog::accept();
}

void ResourceDialog::reject() {
    // Cancel, Escape and the close button keep the values the dialog opened
    // with, whatever the fields hold now.
    if (HasCancelButton(description_)) {
        closing_ = true;
        QDialog::reject();
        return;
    }
    // Without a Cancel button, Escape and the close button (where the dialog
    // has one) do what OK does; without either, only OK ends the dialog.
    if (!description_.systemMenu) return;
    accept();
}

}  // namespace wms
