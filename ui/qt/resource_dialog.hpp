#pragma once
// A dialog built from its resource description: controls at their positions in
// dialog units, the Tab order of the resource, and the field rules of the
// toolkit applied while the user edits (refused keys and out-of-range values
// beep; a field holding a value outside its range keeps the focus).

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <map>
#include <string>

#include "toolkit/resources.hpp"

class QComboBox;

namespace wms {

// A one-line field that takes typed keys as its rule allows.
class RuledField : public QLineEdit {
public:
    RuledField(const ControlDescription& control, std::function<void()> beep, QWidget* parent);

    const ControlDescription& control() const { return control_; }
    // Called when the field has lost the focus, with the reason.
    std::function<void(RuledField*, Qt::FocusReason)> onFocusLost;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const ControlDescription& control_;
    std::function<void()> beep_;
};

class ResourceDialog : public QDialog {
public:
    ResourceDialog(const DialogDescription& description, std::function<void()> beep, QWidget* parent);
    ~ResourceDialog() override;

    const DialogDescription& description() const { return description_; }
    // The widget of a control id (nullptr when the dialog has none).
    QWidget* control(int id) const;

    void setFieldText(int id, std::string_view text);
    std::string fieldText(int id) const;
    void setFieldChoice(int id, int entry);
    int fieldChoice(int id) const;

    // Converts dialog units to pixels with the dialog font's average character
    // width / 4 across and its height / 8 down.
    int unitsToPixelsX(int units) const;
    int unitsToPixelsY(int units) const;

    // OK and Enter end the dialog unless a field is outside its range. Cancel,
    // Escape and the close button cancel it; in a dialog without a Cancel
    // button, Escape and the close button (where it has one) do what OK does.
    void accept() override;
    void reject() override;

private:
    void build();
    QWidget* createControl(const ControlDescription& c);
    void placeControl(QWidget* widget, const ControlDescription& c);
    void fieldLostFocus(RuledField* field, Qt::FocusReason reason);
    // Beeps, gives the focus back to the field and selects its text.
    void refuseToLeave(RuledField* field);
    // False (after saying which field and what it takes) when a field is outside its range.
    bool fieldsInRange();

    const DialogDescription& description_;
    std::function<void()> beep_;
    int baseWidth_ = 0;
    int baseHeight_ = 0;
    std::map<int, QWidget*> controls_;
    RuledField* returningTo_ = nullptr;  // a field the focus is being given back to
    bool closing_ = false;
};

}  // namespace wms
