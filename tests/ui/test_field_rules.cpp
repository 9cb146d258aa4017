// The dialog field rules that both backends apply, and the resource tables they
// read them from.

#include <gmock/gmock.h>

#include <cfloat>

#include "core/state.hpp"
#include "resources/resource_ids.hpp"
#include "tests/ui/ui_test.hpp"
#include "toolkit/field_rules.hpp"
#include "toolkit/field_values.hpp"
#include "toolkit/resources.hpp"

namespace wms::test {
namespace {

using ::testing::ElementsAre;

// Exercises the rules for typing into, filling and leaving a dialog field without opening a
// dialog, then checks the resource tables those rules depend on. Most tests look a control up by
// dialog and control number and hand its description to the rule functions, so limits, accepted
// keys and ranges come from the resources and not from the test. A missing dialog or control
// throws here, which fails the test instead of returning a reference to nothing. The remaining
// tests read the number parsers, tab order, toolbar and icon directly.
const ControlDescription& Control(int dialogId, int controlId) {
    const DialogDescription* dialog = FindDialog(dialogId);
    if (dialog == nullptr) throw std::logic_error("no dialog");
    const ControlDescription* control = FindControl(*dialog, controlId);
    if (control == nullptr) throw std::logic_error("no control");
    return *control;
}

class FieldRules : public UiTest {};

TEST_F(FieldRules, TypedKeysPerFieldKind) {
    struct Case {
        int dialog, field;
        char typed;
        std::size_t length;
        bool accepted;
        char shown;
    };
    // The length column is how many characters the field already holds. A Garmin prefix takes a
    // key at 3 and refuses one at 4, and a Maptech prefix takes one at 29 and refuses one at 30,
    // so the limits are 4 and 30.
    const Case cases[] = {
        {102, ids::kGarminPrefix, 'a', 0, true, 'A'},
        {102, ids::kGarminPrefix, '7', 3, true, '7'},
        {102, ids::kGarminPrefix, 'q', 4, false, 0},    // full
        {102, ids::kGarminPrefix, '\t', 0, false, 0},   // not printable
        {102, ids::kGarminPrefix, '\xe9', 0, false, 0},  // not ASCII
        {102, ids::kGarminSymbol, '5', 0, true, '5'},
        {102, ids::kGarminSymbol, '-', 0, true, '-'},
        {102, ids::kGarminSymbol, '+', 0, true, '+'},
        {102, ids::kGarminSymbol, '.', 0, false, 0},
        {102, ids::kGarminSymbol, 'E', 0, false, 0},
        {102, ids::kGarminSymbol, ' ', 0, false, 0},
        {102, ids::kGarminProximity, '.', 0, true, '.'},
        {102, ids::kGarminProximity, 'E', 0, true, 'E'},
        {102, ids::kGarminProximity, 'e', 0, true, 'E'},
        {102, ids::kGarminProximity, 'D', 0, false, 0},
        {102, ids::kGarminProximity, ',', 0, false, 0},
        {102, ids::kGarminDate, '1', 0, false, 0},  // read-only
        {103, ids::kMaptechPrefix, 'z', 29, true, 'Z'},
        {103, ids::kMaptechPrefix, 'z', 30, false, 0},
        {103, ids::kMaptechSymbol, 'b', 0, true, 'b'},  // the list's text keeps its case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.typed << "'");
        const TypedKey key = TypeIntoField(Control(c.dialog, c.field), c.typed, c.length);
        EXPECT_EQ(key.accepted, c.accepted);
        // A refused key has no shown character to compare; the 0 in those rows is a filler.
        if (c.accepted) {
            EXPECT_EQ(key.shown, c.shown);
        }
    }
}

TEST_F(FieldRules, SetOrPastedTextIsCleanedLikeTypedText) {
    // Cleaning both capitalises and cuts: "abcdef" becomes "ABCDEF" and then keeps its first four
    // characters.
    EXPECT_EQ(FieldTextFor(Control(102, ids::kGarminPrefix), "abcdef"), "ABCD");
    EXPECT_EQ(FieldTextFor(Control(102, ids::kGarminSymbol), "1a2 3"), "123");
    EXPECT_EQ(FieldTextFor(Control(102, ids::kGarminProximity), "-999.0"), "-999.0");
    // Read-only stops the user's keys, not the program: the date field refuses a typed '1' but
    // takes a whole date that is set.
    EXPECT_EQ(FieldTextFor(Control(102, ids::kGarminDate), "14-JUN-03"), "14-JUN-03");
    EXPECT_EQ(FieldTextFor(Control(101, ids::kAboutText), "a\rb"), "a\rb");
}

TEST_F(FieldRules, RangeIsCheckedWhenTheFocusLeaves) {
    struct Case {
        int field;
        std::string_view text;
        bool mayLeave;
    };
    // The rows sit on both sides of each limit, such as 19 and 20 for the symbol. Empty text may
    // be left, but a lone sign or an exponent without digits may not. The eleven-digit row is too
    // big for a 32-bit integer and must be refused, not wrapped into range. 3.4E38 is just under
    // the largest float and 1E39 is above it.
    const Case cases[] = {
        {ids::kGarminSymbol, "19", true},       {ids::kGarminSymbol, "20", false},
        {ids::kGarminSymbol, "0", true},        {ids::kGarminSymbol, "-1", false},
        {ids::kGarminSymbol, "+7", true},       {ids::kGarminSymbol, "", true},
        {ids::kGarminSymbol, "-", false},       {ids::kGarminSymbol, "99999999999", false},
        {ids::kGarminProximity, "0.0", true},   {ids::kGarminProximity, "-0.1", false},
        {ids::kGarminProximity, "3.4E38", true}, {ids::kGarminProximity, "1E39", false},
        {ids::kGarminProximity, "1.5E", false}, {ids::kGarminProximity, "", true},
        // The altitudes a waypoint record holds.
        {ids::kGarminAltitude, "99999", true},  {ids::kGarminAltitude, "100000", false},
        {ids::kGarminAltitude, "-9999", true},  {ids::kGarminAltitude, "-10000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " \"" << c.text << "\"");
        EXPECT_EQ(FieldMayLoseFocus(Control(102, c.field), c.text), c.mayLeave);
    }
}

TEST_F(FieldRules, EmptyOrUnreadableNumbersReadAsMinus999) {
    EXPECT_EQ(IntegerFieldValue(""), -999);
    EXPECT_EQ(IntegerFieldValue("  "), -999);
    EXPECT_EQ(IntegerFieldValue("-"), -999);
    EXPECT_EQ(IntegerFieldValue("+42"), 42);
    EXPECT_EQ(RealFieldValue(""), -999.0f);
    EXPECT_EQ(RealFieldValue("1E39"), -999.0f);
    EXPECT_EQ(RealFieldValue("2.5e1"), 25.0f);
    // The text itself is readable, as a double, so the -999 from RealFieldValue two lines up comes
    // from 1E39 being too large for a float.
    EXPECT_EQ(ParseRealField("1E39"), 1e39);
}

// ---------------------------------------------------------------- the resource tables

TEST_F(FieldRules, MaptechListHoldsTheSymbolTableNamesInOrder) {
    const auto& entries = Control(103, ids::kMaptechSymbol).entries;
    // The count is asserted first because the loop below would pass on an empty list.
    ASSERT_EQ(entries.size(), 11u);
    // The list counts from 0 and the table from 1, so entry 0 is matched with table slot 1 and
    // entry 10 with slot 11.
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i], MaptechSymbolTable[i + 1].name);
}

// Tab goes through the fields as they stand on the screen, top to bottom, then OK and Cancel.
TEST_F(FieldRules, TabOrderFollowsTheScreen) {
    auto tabOrder = [](int dialogId) {
        std::vector<int> order;
        // Tab order is simply the order of the controls in the description, with those that take
        // no focus left out. Moving a control in the resource therefore changes it.
        for (const auto& c : FindDialog(dialogId)->controls) {
            if (TakesFocus(c.kind)) order.push_back(c.id);
        }
        return order;
    };
    EXPECT_THAT(tabOrder(102), ElementsAre(1010, 1012, 1013, 1014, 1005, 1004, 1, 2));
    EXPECT_THAT(tabOrder(103), ElementsAre(1008, 1003, 1, 2));
    for (const int dialogId : {101, 102, 103}) {
        int lastY = -1;
        for (const auto& c : FindDialog(dialogId)->controls) {
            if (!TakesFocus(c.kind)) continue;
            // Equal heights are allowed, so controls side by side on one row pass; a control
            // standing higher than the one before it fails.
            EXPECT_GE(c.y, lastY) << "control " << c.id << " of dialog " << dialogId;
            lastY = c.y;
        }
    }
    EXPECT_THAT(tabOrder(101), ElementsAre(1));
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(std::span<const unsigned char> png) {
    // PNG stores its numbers with the high byte first, so the bytes 0, 0, 0, 128 give 128.
    auto word = [&](std::size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    // The height occupies bytes 20 to 23, hence the minimum of 24. Data that fails this test gives
    // 0 by 0, which matches no expected size.
    if (png.size() < 24 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G') return {0, 0};
    return {word(16), word(20)};
}

TEST_F(FieldRules, ToolbarStripHasOneImagePerButtonAndTheIconIs32Pixels) {
    const ToolbarDescription* toolbar = FindToolbar(ids::kMainToolbar);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_THAT(toolbar->buttons, ElementsAre(40002, 40016, 40003, kToolbarGap, 40020, 40019, kToolbarGap, 40013,
                                              40014, kToolbarGap, 40010));
    // Gaps have no image: the list above has eleven entries, three of them gaps, which leaves
    // eight pictures of 16 pixels and a strip 128 wide.
    EXPECT_EQ(PngSize(toolbar->imageStrip), std::make_pair(8 * 16, 16));
    EXPECT_EQ(PngSize(InstalledResources()->programIcon), std::make_pair(32, 32));
    EXPECT_EQ(TooltipOf(40014), "Use OSGB coords for ASC output");
    EXPECT_EQ(TooltipOf(40010), "");
}

}  // namespace
}  // namespace wms::test
